// The player's settings as the main window keeps them: the folder of Tavro.INI (and of
// the exported skin), the file itself from the start-up to the shutdown, where the open
// dialog starts and what it offers, and whether the user has been told that the file
// takes no writes. The other files of the window read and write the settings through
// file(); the last directory of a load is stored here, where a refusal is told.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>

#include "util/settings.h"

namespace tavro::player {

// The open dialog's settings; the dialog itself is shown through the UI seam.
struct OpenDialog {
  QString initialDir;
  QStringList filters;
  // The folder the player was started in, which an empty initial folder (a bare file
  // name's) stands for.
  QString startFolder;
  QString folder() const { return initialDir.isEmpty() ? startFolder : initialDir; }
};

class SettingsStore {
 public:
  // `folder` holds the settings file and the exported skin.
  explicit SettingsStore(QString folder) : folder_(std::move(folder)) {}

  const QString& folder() const { return folder_; }
  // Opens Tavro.INI in the folder (the folder made by the first write, not by a start)
  // and reads where the open dialog starts.
  void open();
  // The settings file; nullptr before open and after release.
  util::SettingsFile* file() const { return file_.get(); }
  // Lets the file go (shutdown).
  void release() { file_.reset(); }

  const OpenDialog& openDialog() const { return openDialog_; }
  // Says why the settings read as their defaults, when the file is not one the player
  // can use; the writes it refuses from then on say nothing more.
  void tellStatus();
  // Stores the directory of a load, where the open dialog starts from now on; a refusal
  // is told once a run and the caller goes on.
  void rememberLastDir(const QString& dir);

 private:
  QString folder_;
  std::unique_ptr<util::SettingsFile> file_;
  OpenDialog openDialog_;
  // True once the user has been told that the settings file takes no writes.
  bool refusalTold_ = false;
};

}  // namespace tavro::player
