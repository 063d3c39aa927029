// "Información": a small window of the Play List's kind (on top of the face, no entry in
// the task bar, closed by "Cerrar" or the menu's item again) that shows what the playing
// track says of itself. For a module: its title, format and the tracker that wrote it,
// its channels, orders, patterns, subsongs and length, its song message (monospaced, as
// trackers show it) and its instruments' and samples' names; for a stream: its format,
// rate, channels, bits and length, and its tags.
#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QWidget>

#include "audio/layer.h"

class QFormLayout;
class QLabel;
class QPlainTextEdit;

namespace tavro::player {

class TrackInfoWindow : public QWidget {
  Q_OBJECT
 public:
  explicit TrackInfoWindow(QWidget* parent = nullptr);

  // Shows the words of `channel` (0: nothing loaded), the track loaded from `fileName`.
  void showTrack(DWORD channel, const QString& fileName);

  // What the window shows: the captions and values of its fields, and the monospaced text
  // below them.
  QList<QPair<QString, QString>> fields() const { return fields_; }
  QString text() const;

 signals:
  // The window went away: by "Cerrar", the window manager's close or a hide.
  void hidden();

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  QList<QPair<QString, QString>> fields_;
  QFormLayout* form_ = nullptr;
  QPlainTextEdit* words_ = nullptr;
};

}  // namespace tavro::player
