// One player per user and X display. A start first asks a local socket named for the
// user and the display: when a player of the same user listens, the start hands it a
// one-line request (the files to play, or nothing to bring the face into view) and ends
// once the player answers that it took it; when none listens, it becomes the player that
// answers, removing the socket a crashed player left behind. A player that listens but
// does not answer, or another user's program at the socket, leaves the start to run
// its own player.
//
// The socket is a plain Unix-domain socket watched by QSocketNotifier: Qt's own local
// socket classes would bring Qt Network, and with it Kerberos and a proxy library, into
// every start for this one line (about 1.7 MiB resident).
#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <deque>
#include <memory>
#include <vector>

class QLockFile;
class QSocketNotifier;

namespace tavro::desktop {

class PlayerControls;

class SingleInstance : public QObject {
  Q_OBJECT
 public:
  enum class Outcome {
    Claimed,     // no player ran: this one answers from now on
    Reserved,    // no player ran: this one answers once it listens
    HandedOver,  // a running player took the request: this start ends
    Unavailable  // neither: the player runs as it would alone
  };

  // `socketPath` is the socket's absolute path (socketPathFor gives the usual one).
  explicit SingleInstance(QString socketPath, QObject* parent = nullptr);
  ~SingleInstance() override;

  // Hands `request` to a running player or, when none answers, claims the socket.
  Outcome claimOrHandOver(const QByteArray& request);
  // The same in two steps, so that a start that hands over needs no application object:
  // reserve hands `request` over or, when no player answers, removes what a crashed one
  // left and keeps the claim to itself (Reserved), holding off other starts until listen
  // (which needs the application object) opens the socket: they then hand over to it.
  Outcome reserve(const QByteArray& request);
  // Opens the reserved socket; Claimed, or Unavailable when it cannot be opened. From
  // then on (needing the application object) starts are told their requests are taken
  // whenever the event loop runs; the requests wait for serve.
  Outcome listen();
  // From now on requests go to `controls`: one file is opened, several are opened as
  // files chosen together, an empty request raises the face. Requests that came before
  // are served at the next turn of the event loop.
  void serve(PlayerControls& controls);
  // Takes no request any more, and serves none of those taken: a start from now on runs
  // its own player. For a player that is ending.
  void stopListening();
  // Stops listening as soon as `window` is asked to close.
  void stopListeningOnClose(QObject* window);

  // The socket for this user on `display` (the X display name, e.g. ":0" or ":0.0"):
  // in $XDG_RUNTIME_DIR, else in a folder of this user's alone in the temporary folder
  // (made when missing); empty when that folder is not this user's alone. A start with an
  // empty path runs its player alone.
  static QString socketPathFor(const QString& display);
  // The request of a start with the command-line words `params` (file names as
  // commandLineWords gives them): the files they name by the rule of a first start (the
  // words joined with single spaces when that is a file, else every word when each is
  // one), relative ones resolved against `workingDir`. Each file is a file URL of the
  // name's own bytes, percent-encoded, so that a name of any bytes goes through; the
  // URLs are separated by single spaces. Empty when the words name no file.
  static QByteArray requestFor(const QStringList& params, const QString& workingDir);
  // The files a request names, in its order, each name as fileNameFromBytes gives it;
  // none for a request that is not wholly a list of file URLs.
  static QStringList filesOfRequest(const QByteArray& request);
  // The process's working directory with every byte of its name kept (QDir's decodes
  // the name as UTF-8 and loses bytes that are not).
  static QString workingDirectory();

 private:
  enum class Delivery {
    NoPlayer,   // nobody listens at the socket
    Delivered,  // a player of this user took the request
    Failed,     // a player of this user answered but did not take it
    Impostor    // the program at the socket is not this user's: it was told nothing
  };
  // One client's connection while its line comes in.
  struct Client {
    int fd = -1;
    QByteArray line;
    QDeadlineTimer deadline;  // dropped when its line has not come by then
    std::unique_ptr<QSocketNotifier> notifier;
  };
  bool eventFilter(QObject* watched, QEvent* event) override;
  // Sends `request` to a player at the socket and waits for it to take it; `heldLock`, if
  // any, is let go once a player of this user's is found there.
  Delivery handOver(const QByteArray& request, QLockFile* heldLock);
  bool openListening();
  void closeListening();
  void acceptPending();
  void readClient(int fd);
  void dropClient(int fd);
  void dropIdleClients();
  void servePending();
  void serveRequest(const QByteArray& request);

  QString socketPath_;
  // Held from a reservation until the socket listens.
  std::unique_ptr<QLockFile> lock_;
  int listenFd_ = -1;
  std::unique_ptr<QSocketNotifier> listenNotifier_;
  // Oldest first.
  std::vector<Client> clients_;
  QTimer idleTimer_;
  // Brings back the socket's watch after a moment without descriptors.
  QTimer retryTimer_;
  // Requests taken and not yet served, oldest first.
  std::deque<QByteArray> pending_;
  PlayerControls* controls_ = nullptr;
};

}  // namespace tavro::desktop
