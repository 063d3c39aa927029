// The one seam between the player and the modal boxes and dialogs it opens. The real
// implementation opens Qt's boxes and dialogs; a test installs its own to record the
// boxes and answer the dialogs, since a test must never wait on a nested event loop.
#pragma once

#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

namespace tavro::player {

class UiSeam {
 public:
  virtual ~UiSeam() = default;
  // A modal critical box with one OK button, owned by `owner`.
  virtual void errorBox(QWidget* owner, const QString& caption, const QString& text) = 0;
  // The open dialog: returns the chosen files (empty when cancelled).
  virtual QStringList openFiles(QWidget* owner, const QString& initialDir, const QStringList& filters) = 0;
  // The picture dialog for skins: the chosen file, or empty when cancelled.
  virtual QString openPicture(QWidget* owner) = 0;
  // The colour dialog preset with `initial`; nullopt when cancelled.
  virtual std::optional<QColor> pickColor(QWidget* owner, const QColor& initial) = 0;
  // Ends the process at once with `code` (a refused start-up). A test records it instead.
  virtual void endProcess(int code) = 0;
};

// What the skin dialog's preview shows for `path`: the sheet as the skin loader reads
// it, enlarged by whole pixels while it fits in `box` (else shrunk into it); null for a
// file the loader refuses.
QImage skinPreview(const QString& path, QSize box);

// The seam in use; the real dialogs unless a test installed another.
UiSeam& ui();
// Installs `seam` (not owned); nullptr restores the real dialogs.
void setUiSeam(UiSeam* seam);

}  // namespace tavro::player
