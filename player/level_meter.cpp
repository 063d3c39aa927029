// The level meter strip: the generated lit and unlit meter images, the painter that
// composes the strip from them or from the skin sheet, and the colour commands.
#include "player/face_view.h"
#include "player/logic/face_layout.h"
#include "player/logic/face_logic.h"
#include "player/main_window.h"
#include "player/popup_menu.h"
#include "player/settings_keys.h"
#include "player/ui_seam.h"
#include "util/bitmap.h"
#include "util/color.h"

namespace tavro::player {

namespace util = tavro::util;

namespace {

using layout::kBandWidth;
using layout::kSheetLeftBand;
using layout::kSheetRightBand;
constexpr int kMeterWidth = layout::kMeter.w;
constexpr int kMeterHeight = layout::kMeter.h;
constexpr int kSeparator = layout::kMeterSeparator;
constexpr int kColumnWidth = layout::kMeterColumnWidth;

// The brush colour of the meter buffer's canvas: the pure black of a band copy is drawn
// in it.
constexpr QRgb kMeterBrush = 0xFFFFFFFFu;

constexpr int kDefaultColor1 = 255;    // pure red
constexpr int kDefaultColor2 = 65280;  // pure green
constexpr int kDefaultDark = 50;

QColor toQColor(util::BgrColor c) { return QColor::fromRgb(util::toQRgb(c)); }

// Runs the colour dialog preset with the colour of `key` and stores a confirmed choice;
// the caller rebuilds the meter images whatever the answer.
void pickMeterColor(QWidget* owner, util::SettingsFile& settings, const QString& key, int fallback) {
  const auto current = static_cast<util::BgrColor>(settings.readInteger(keys::kGui, key, fallback));
  const std::optional<QColor> chosen = ui().pickColor(owner, toQColor(current));
  if (chosen.has_value())
    settings.writeInteger(keys::kGui, key, static_cast<int>(util::fromQRgb(chosen->rgb())));
}

}  // namespace

void MainWindow::buildMeterImages() {
  if (settings_.file() == nullptr) return;
  QImage litMeter(kMeterWidth, kMeterHeight, QImage::Format_RGB32);
  QImage unlitMeter(kMeterWidth, kMeterHeight, QImage::Format_RGB32);

  const util::SettingsFile& settings = *settings_.file();
  const auto high =
      static_cast<util::BgrColor>(settings.readInteger(keys::kGui, keys::kColor1, kDefaultColor1));
  const auto low =
      static_cast<util::BgrColor>(settings.readInteger(keys::kGui, keys::kColor2, kDefaultColor2));
  const int dark = settings.readInteger(keys::kGui, keys::kDark, kDefaultDark);
  const MeterColumns columns = buildMeterColumns(high, low, dark);

  // Every column alike, except the separator of the lit image, which keeps the unlit
  // colours so that it never lights.
  for (int r = 0; r < kMeterHeight; ++r) {
    const QRgb bright = util::toQRgb(columns.bright[r]);
    const QRgb unlit = util::toQRgb(columns.dark[r]);
    auto* brightRow = reinterpret_cast<QRgb*>(litMeter.scanLine(r));
    auto* darkRow = reinterpret_cast<QRgb*>(unlitMeter.scanLine(r));
    for (int x = 0; x < kMeterWidth; ++x) {
      brightRow[x] = x == kSeparator ? unlit : bright;
      darkRow[x] = unlit;
    }
  }
  view_.setMeterImages(std::move(litMeter), std::move(unlitMeter));
}

void MainWindow::paintMeter() {
  if (!showsFace()) return;
  const Levels levels = strip_->levels();
  view_.composeMeter(meterLitHeights(levels.left, levels.right), skin_.active());
}

void FaceView::composeMeter(MeterHeights lit, const QImage& sheet) {
  const bool skinColors = skinColors_;
  const MeterInputs inputs{
      .litLeft = lit.left,
      .litRight = lit.right,
      .skinColors = skinColors,
      .source = skinColors ? sheet.cacheKey() : 0,
      .lit = skinColors ? 0 : lit_.cacheKey(),
      .unlit = skinColors ? 0 : unlit_.cacheKey(),
      .buffer = meter_.cacheKey(),
  };
  if (inputs == composedMeter_) return;
  if (skinColors) {
    // The unlit meter window of the face's background.
    util::drawImage(meter_, -layout::kMeter.x, -layout::kMeter.y, sheet);
    util::copyReplacingBlack(meter_, 0, kMeterHeight - lit.left, sheet, kSheetLeftBand,
                             kMeterHeight - lit.left, kBandWidth, lit.left, kMeterBrush);
    // Second, so that it decides the shared column in its rows.
    util::copyReplacingBlack(meter_, kSeparator, kMeterHeight - lit.right, sheet, kSheetRightBand,
                             kMeterHeight - lit.right, kBandWidth, lit.right, kMeterBrush);
  } else {
    if (meter_.size() != lit_.size()) {
      meter_ = lit_.copy();
    } else {
      util::copyRect(meter_, 0, 0, lit_, 0, 0, kMeterWidth, kMeterHeight);
    }
    // The unlit tops of both columns; the separator keeps the lit image's unlit colours.
    util::copyReplacingBlack(meter_, 0, 0, unlit_, 0, 0, kColumnWidth, kMeterHeight - lit.left, kMeterBrush);
    util::copyReplacingBlack(meter_, kSeparator + 1, 0, unlit_, kSeparator + 1, 0, kColumnWidth,
                             kMeterHeight - lit.right, kMeterBrush);
  }
  composedMeter_ = inputs;
  composedMeter_.buffer = meter_.cacheKey();
  ++compositions_;
  // No transfer of its own: the face's composition, which the tick runs next, sends the
  // new meter to the window together with the face, in one transfer rather than two.
  meterToSend_ = true;
}

void MainWindow::setUnlitBrightness(const QAction* item) {
  settings_.file()->writeInteger(keys::kGui, keys::kDark, item->data().toInt());
  buildMeterImages();
}

void MainWindow::pickHighColor() {
  pickMeterColor(this, *settings_.file(), keys::kColor1, kDefaultColor1);
  buildMeterImages();
}

void MainWindow::pickLowColor() {
  pickMeterColor(this, *settings_.file(), keys::kColor2, kDefaultColor2);
  buildMeterImages();
}

void MainWindow::restoreDefaultColors() {
  settings_.file()->writeInteger(keys::kGui, keys::kColor1, kDefaultColor1);
  settings_.file()->writeInteger(keys::kGui, keys::kColor2, kDefaultColor2);
  // As a click on "40%": setUnlitBrightness stores its tag and rebuilds.
  menu_->backgroundAction(40)->trigger();
}

}  // namespace tavro::player
