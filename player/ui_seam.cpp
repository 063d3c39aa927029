// The real modal boxes and dialogs behind the UI seam.
#include "player/ui_seam.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <algorithm>
#include <cstdlib>

#include "util/bitmap_file.h"

namespace tavro::player {
namespace {

// Qt wants "Description (*.a *.b)"; the filters are kept as "Description|*.a;*.b".
QString qtFilter(const QString& filter) {
  // The first bar splits the filter: "Bitmaps|*.bmp;*.dib" becomes "Bitmaps (*.bmp *.dib)".
  // Further bars stay in the patterns, and a filter without a bar ends in empty parentheses.
  const QString description = filter.section(u'|', 0, 0);
  QString patterns = filter.section(u'|', 1);
  patterns.replace(u';', u' ');
  return description + QStringLiteral(" (") + patterns + u')';
}

// Holds no state: each call builds its dialog on the stack and blocks in a nested event loop until
// it closes, so one shared instance serves all callers.
class DialogUi final : public UiSeam {
 public:
  void errorBox(QWidget* owner, const QString& caption, const QString& text) override {
    QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok, owner);
    box.exec();
  }

  QStringList openFiles(QWidget* owner, const QString& initialDir, const QStringList& filters) override {
    QFileDialog dialog(owner);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setOption(QFileDialog::HideNameFilterDetails, true);
    dialog.setDirectory(initialDir);
    QStringList qtFilters;
    for (const QString& f : filters) qtFilters << qtFilter(f);
    dialog.setNameFilters(qtFilters);
    // first() must not be called on an empty list, and with no filters there is nothing to
    // preselect.
    if (!qtFilters.isEmpty()) dialog.selectNameFilter(qtFilters.first());
    if (dialog.exec() != QDialog::Accepted) return {};
    return dialog.selectedFiles();
  }

  QString openPicture(QWidget* owner) override {
    // A file dialog with a preview of the selected bitmap beside the file list.
    QFileDialog dialog(owner);
    // Only Qt's own dialog has a widget layout to put the preview in; a platform dialog would
    // leave it no place.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(QStringLiteral("Bitmaps (*.bmp)"));
    auto* preview = new QLabel(&dialog);
    preview->setFixedSize(180, 120);
    preview->setAlignment(Qt::AlignCenter);
    preview->setFrameShape(QFrame::StyledPanel);
    // The column count is the index of the next free column: in a grid of 3 columns and 4 rows the
    // preview goes to column 3 and spans all 4 rows.
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
      grid->addWidget(preview, 0, grid->columnCount(), grid->rowCount(), 1);
    }
    // The label is the connection's context, so the lambda cannot run after it is destroyed. The
    // signal also comes for folders; those give a null picture, which clears the previous preview.
    QObject::connect(&dialog, &QFileDialog::currentChanged, preview, [preview](const QString& path) {
      const QImage picture = skinPreview(path, preview->size());
      if (picture.isNull()) {
        preview->clear();
        return;
      }
      preview->setPixmap(QPixmap::fromImage(picture));
    });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().first();
  }

  std::optional<QColor> pickColor(QWidget* owner, const QColor& initial) override {
    const QColor c = QColorDialog::getColor(initial, owner);
    // The colour dialog reports a cancel as an invalid colour.
    if (!c.isValid()) return std::nullopt;
    return c;
  }

  // Ends without running destructors or exit handlers, so nothing that is half set up gets torn
  // down.
  void endProcess(int code) override { std::_Exit(code); }
};

DialogUi g_real;
UiSeam* g_seam = nullptr;

}  // namespace

QImage skinPreview(const QString& path, QSize box) {
  // Through the skin loader: what it refuses is no skin, whatever another reader makes
  // of the file.
  const QImage sheet = util::readBitmapFile(path).image;
  // A null sheet has zero width and height, which the divisions below could not take.
  if (sheet.isNull() || box.isEmpty()) return {};
  // Whole pixels only: a skin is pixel art.
  const int scale = std::max(1, std::min(box.width() / sheet.width(), box.height() / sheet.height()));
  // In a box of 180 x 120, a 50 x 30 sheet has ratios 3 and 4, so it is drawn at 3 times, 150 x
  // 90. A 360 x 120 sheet has ratio 0, raised to 1, does not fit and is shrunk below to 180 x 60.
  if (sheet.width() * scale <= box.width() && sheet.height() * scale <= box.height()) {
    return sheet.scaled(sheet.size() * scale);
  }
  return sheet.scaled(box, Qt::KeepAspectRatio);
}

UiSeam& ui() { return g_seam != nullptr ? *g_seam : g_real; }

// Only the pointer is kept, so a seam must be uninstalled before it is destroyed.
void setUiSeam(UiSeam* seam) { g_seam = seam; }

}  // namespace tavro::player
