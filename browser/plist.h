// TDList, the playlist browser: a tool window with a drive box, a directory list and a
// file list of the audio files of the chosen directory.
#pragma once

#include <QWidget>

class TDList : public QWidget {
  Q_OBJECT
 public:
  explicit TDList(QWidget* parent = nullptr);

 signals:
  // A file was double-clicked: its full path.
  void FileChosen(const QString& path);
  // The "Cerrar" button was clicked.
  void CloseClicked();
};

// The one browser window.
extern TDList* DList;
