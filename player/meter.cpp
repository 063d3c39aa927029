// The level meter strip: the generated lit and unlit meter images, the painter that
// composes the strip from them or from the skin sheet, and the colour commands.
#include "player/face_logic.h"
#include "player/td.h"
#include "player/ui_seam.h"
#include "util/bitmap.h"
#include "util/color.h"

using namespace tavro::player;
namespace util = tavro::util;

namespace {

constexpr int kMeterWidth = 19;
constexpr int kMeterHeight = 52;
constexpr int kSeparator = 9;  // the column between the left (0..8) and right (10..18) columns
constexpr int kColumnWidth = 9;

// The brush colour of the meter buffer's canvas: the pure black of a band copy is drawn
// in it.
constexpr QRgb kMeterBrush = 0xFFFFFFFFu;

// Skin sheet regions of the skin-colour mode.
constexpr int kSheetMeterLeft = 3;  // the unlit meter window at (3, 3) of the face background
constexpr int kSheetMeterTop = 3;
constexpr int kSheetLeftBand = 140;  // lit bands, 10 columns each, sharing column 149
constexpr int kSheetRightBand = 149;
constexpr int kBandWidth = 10;

constexpr int kDefaultColor1 = 255;    // pure red
constexpr int kDefaultColor2 = 65280;  // pure green
constexpr int kDefaultDark = 50;

QColor ToQColor(util::BgrColor c) { return QColor::fromRgb(util::toQRgb(c)); }

// Runs the colour dialog preset with the colour of `key`, stores a confirmed choice and
// rebuilds the meter images whatever the answer.
void PickMeterColor(TD& d, const QString& key, int fallback) {
  const auto current = static_cast<util::BgrColor>(d.S.Settings->readInteger(keys::kGui, key, fallback));
  const std::optional<QColor> chosen = Ui().PickColor(&d, ToQColor(current));
  if (chosen.has_value()) {
    d.S.Settings->writeInteger(keys::kGui, key, static_cast<int>(util::fromQRgb(chosen->rgb())));
  }
  BuildLevelBars();
}

}  // namespace

void BuildLevelBars() {
  if (D == nullptr || D->S.Settings == nullptr) return;
  PlayerState& s = D->S;
  s.BrightBars = QImage(kMeterWidth, kMeterHeight, QImage::Format_RGB32);
  s.DarkBars = QImage(kMeterWidth, kMeterHeight, QImage::Format_RGB32);

  const auto high =
      static_cast<util::BgrColor>(s.Settings->readInteger(keys::kGui, keys::kColor1, kDefaultColor1));
  const auto low =
      static_cast<util::BgrColor>(s.Settings->readInteger(keys::kGui, keys::kColor2, kDefaultColor2));
  const int dark = s.Settings->readInteger(keys::kGui, keys::kDark, kDefaultDark);
  const MeterColumns columns = BuildMeterColumns(high, low, dark);

  // Every column alike, except the separator of the lit image, which keeps the unlit
  // colours so that it never lights.
  for (int r = 0; r < kMeterHeight; ++r) {
    const QRgb bright = util::toQRgb(columns.bright[r]);
    const QRgb unlit = util::toQRgb(columns.dark[r]);
    auto* brightRow = reinterpret_cast<QRgb*>(s.BrightBars.scanLine(r));
    auto* darkRow = reinterpret_cast<QRgb*>(s.DarkBars.scanLine(r));
    for (int x = 0; x < kMeterWidth; ++x) {
      brightRow[x] = x == kSeparator ? unlit : bright;
      darkRow[x] = unlit;
    }
  }
}

void TD::PBPaint() {
  if (!isVisible()) return;
  const MeterHeights lit = MeterLitHeights(S.LevelLeft, S.LevelRight);
  if (DelSkin->isChecked()) {
    util::drawImage(S.MeterBuffer, -kSheetMeterLeft, -kSheetMeterTop, BGI.Picture);
    util::copyReplacingBlack(S.MeterBuffer, 0, kMeterHeight - lit.left, BGI.Picture, kSheetLeftBand,
                             kMeterHeight - lit.left, kBandWidth, lit.left, kMeterBrush);
    // Second, so that it decides the shared column in its rows.
    util::copyReplacingBlack(S.MeterBuffer, kSeparator, kMeterHeight - lit.right, BGI.Picture,
                             kSheetRightBand, kMeterHeight - lit.right, kBandWidth, lit.right, kMeterBrush);
  } else {
    if (S.MeterBuffer.size() != S.BrightBars.size()) {
      S.MeterBuffer = S.BrightBars.copy();
    } else {
      util::copyRect(S.MeterBuffer, 0, 0, S.BrightBars, 0, 0, kMeterWidth, kMeterHeight);
    }
    // The unlit tops of both columns; the separator keeps BrightBars' unlit colours.
    util::copyReplacingBlack(S.MeterBuffer, 0, 0, S.DarkBars, 0, 0, kColumnWidth, kMeterHeight - lit.left,
                             kMeterBrush);
    util::copyReplacingBlack(S.MeterBuffer, kSeparator + 1, 0, S.DarkBars, kSeparator + 1, 0, kColumnWidth,
                             kMeterHeight - lit.right, kMeterBrush);
  }
  // No transfer of its own: FormPaint, which the tick runs next, sends the new meter to
  // the window together with the face, in one transfer rather than two.
}

void TD::FondoNeggr(QAction* sender) {
  S.Settings->writeInteger(keys::kGui, keys::kDark, sender->data().toInt());
  BuildLevelBars();
}

void TD::ColordeAltonivel1Click() { PickMeterColor(*this, keys::kColor1, kDefaultColor1); }

void TD::ColordeBajonivel1Click() { PickMeterColor(*this, keys::kColor2, kDefaultColor2); }

void TD::Predeterminado1Click() {
  S.Settings->writeInteger(keys::kGui, keys::kColor1, kDefaultColor1);
  S.Settings->writeInteger(keys::kGui, keys::kColor2, kDefaultColor2);
  // As a click on "40%": FondoNeggr stores its tag and rebuilds.
  N401->trigger();
}
