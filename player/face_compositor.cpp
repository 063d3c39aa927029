// The face compositor: the face view composes the whole face in its buffer from the
// active skin sheet and what the window gathers of the player's state; the window then
// puts what changed on screen in one synchronous transfer, what changed of the level
// strip's meter with it.
#include <xcb/xcb.h>

#include <QBackingStore>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QSysInfo>
#include <QWindow>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>

#include "browser/playlist_browser.h"
#include "player/face_view.h"
#include "player/logic/face_elements.h"
#include "player/logic/face_logic.h"
#include "player/main_window.h"
#include "util/bitmap.h"
#include "util/pixelfont.h"

namespace tavro::player {

using namespace tavro::player::layout;
namespace util = tavro::util;

namespace {

// Brings `shown` up to `now` and returns where they differed, at `zoom` window pixels a
// pixel: one rectangle for each run of changed rows, as narrow as the changes in it (the
// display's text and the position bar, or each meter column's moving top, are each a
// small rectangle of their own, not one that spans them); all of `now` when `shown` was
// of another size or format. Only `within` is compared: outside it the two are known to
// be equal. Only the changed rows are copied, into a buffer of its own: `shown` never
// shares `now`'s pixels, so the next composition writes into `now` without detaching it.
QRegion takeChanges(QImage& shown, const QImage& now, int zoom, QRect within) {
  if (shown.size() != now.size() || shown.format() != now.format() || now.depth() != 32) {
    shown = now.copy();
    return QRect(QPoint(0, 0), now.size() * zoom);
  }
  within &= now.rect();
  QRegion changed;
  QRect run;
  const auto endRun = [&] {
    if (run.isNull()) return;
    changed += QRect(run.topLeft() * zoom, run.size() * zoom);
    run = QRect();
  };
  const std::size_t rowBytes = static_cast<std::size_t>(now.width()) * sizeof(QRgb);
  for (int y = within.top(); y <= within.bottom(); ++y) {
    const auto* a = reinterpret_cast<const QRgb*>(now.constScanLine(y));
    const auto* b = reinterpret_cast<const QRgb*>(std::as_const(shown).constScanLine(y));
    if (std::equal(a + within.left(), a + within.right() + 1, b + within.left())) {
      endRun();
      continue;
    }
    int left = within.left();
    int right = within.right();
    while (a[left] == b[left]) ++left;
    while (a[right] == b[right]) --right;
    run |= QRect(left, y, right - left + 1, 1);
    std::memcpy(shown.scanLine(y), a, rowBytes);
  }
  endRun();
  return changed;
}

// Copies the rectangles of `region` (pixels of `from`) into `to`, `offset` further on.
void copyRegion(QImage& to, const QImage& from, const QRegion& region, QPoint offset) {
  for (const QRect& r : region) {
    const std::size_t bytes = static_cast<std::size_t>(r.width()) * sizeof(QRgb);
    for (int y = r.top(); y <= r.bottom(); ++y) {
      std::memcpy(to.scanLine(y + offset.y()) + (r.left() + offset.x()) * sizeof(QRgb),
                  from.constScanLine(y) + r.left() * sizeof(QRgb), bytes);
    }
  }
}

// Copies the w x h rectangle of `sheet` at (sx, sy) to (dx, dy) of `face`, only where it
// falls within `clip`.
void copyClipped(QImage& face, const QRect& clip, int dx, int dy, const QImage& sheet, int sx, int sy, int w,
                 int h) {
  const QRect to = QRect(dx, dy, w, h) & clip;
  if (to.isEmpty()) return;
  util::copyRect(face, to.x(), to.y(), sheet, sx + to.x() - dx, sy + to.y() - dy, to.width(), to.height());
}

void copySheetPart(QImage& face, const QRect& clip, const QImage& sheet, const SheetCopy& c) {
  copyClipped(face, clip, c.dx, c.dy, sheet, c.sx, c.sy, c.w, c.h);
}

// The display text's characters, at most the display's capacity, in composed forms, so
// that a letter and its accent are one glyph of the pixel font.
QStringList displayChars(const QString& text) {
  return splitChars(text.normalized(QString::NormalizationForm_C), kDisplayCapacity);
}

// The face pixels that drawDisplayText may set for `chars`: the cells of the pixel font's
// glyphs, or all of the face for "Small Fonts", whose glyphs a painter draws.
QRect displayTextRect(const QStringList& chars, bool smallFonts) {
  const QRect face(0, 0, layout::kFaceWidth, layout::kFaceHeight);
  const int n = static_cast<int>(chars.size());
  if (n == 0) return {};
  if (smallFonts) return face;
  const util::PixelFont& font = util::PixelFont::display();
  QRect cells;
  for (int i = 1; i <= n; ++i) {
    const char32_t ch = font.displayable(chars[i - 1].toUcs4().value(0));
    const int w = font.width(ch);
    cells |= QRect(displayCharX(n, i, w), layout::kDisplayWindow.y, w, font.height());
  }
  return cells & face;
}

// The display text, each character centred on its own point on a pitch of 5 pixels,
// over whatever the sheet put there. "Small Fonts" at 7 points where it is installed,
// else the player's own pixel font.
void drawDisplayText(QImage& face, const QStringList& chars, QRgb color, bool smallFonts) {
  const int n = static_cast<int>(chars.size());
  if (n == 0) return;
  if (smallFonts) {
    QPainter painter(&face);
    QFont font(QStringLiteral("Small Fonts"));
    font.setPointSize(7);
    font.setStyleStrategy(QFont::NoAntialias);
    painter.setFont(font);
    painter.setPen(QColor::fromRgb(color));
    const QFontMetrics metrics(font, &face);
    for (int i = 1; i <= n; ++i) {
      const QString& ch = chars[i - 1];
      const int x = displayCharX(n, i, metrics.horizontalAdvance(ch));
      painter.drawText(x, layout::kDisplayWindow.y + metrics.ascent(), ch);
    }
    return;
  }
  const util::PixelFont& font = util::PixelFont::display();
  for (int i = 1; i <= n; ++i) {
    // A character the font lacks is measured and drawn as its replacement.
    const char32_t ch = font.displayable(chars[i - 1].toUcs4().value(0));
    font.draw(face, displayCharX(n, i, font.width(ch)), layout::kDisplayWindow.y, ch, color);
  }
}

}  // namespace

// Asked once: the question costs more than the rest of a paint, and it leaves Qt's font
// database unread, which holds every installed font once read.
bool smallFontsInstalled() {
  static std::optional<bool> installed;
  static bool watching = false;
  if (!watching && qGuiApp != nullptr) {
    QObject::connect(qGuiApp, &QGuiApplication::fontDatabaseChanged, [] { installed.reset(); });
    watching = true;
  }
  if (!installed.has_value()) installed = util::PixelFont::smallFontsInstalled();
  return *installed;
}

void FaceView::start() {
  meter_ = lit_.copy();
  face_ = QImage(layout::kFaceWidth, layout::kFaceHeight, QImage::Format_RGB32);
  face_.fill(Qt::white);
}

void FaceView::setMeterImages(QImage lit, QImage unlit) {
  lit_ = std::move(lit);
  unlit_ = std::move(unlit);
}

void FaceView::release() {
  forgetXWindow();
  lit_ = QImage();
  unlit_ = QImage();
  meter_ = QImage();
  face_ = QImage();
}

void FaceView::sendAllAgain() {
  shownFace_ = QImage();
  shownMeter_ = QImage();
  composedFace_ = {};
}

QRegion FaceView::composeFace(FaceInputs inputs, const QImage& sheet) {
  inputs.buffer = face_.cacheKey();
  if (inputs == composedFace_) return {};
  // The compact window draws none of the rest.
  const bool wide = inputs.client.width() > layout::kCompactWidth * zoom_;
  const bool smallFonts = wide && smallFontsInstalled();
  const QStringList chars = wide ? displayChars(inputs.displayText) : QStringList();
  const QRect text = displayTextRect(chars, smallFonts);
  // When the text alone changed (the marquee's step, a module's next row), only the
  // places of the old text and of the new one are composed again: the same drawing,
  // clipped to them, leaves the same pixels there as a whole composition, and the rest
  // of the face is as the last one left it.
  FaceInputs others = inputs;
  others.displayText = composedFace_.displayText;
  const QRect clip = others == composedFace_ ? text | composedText_ : face_.rect();
  composeInto(inputs, sheet, wide, chars, smallFonts, clip);
  composedText_ = text;
  composedRect_ = clip;
  composedFace_ = inputs;
  composedFace_.buffer = face_.cacheKey();
  ++compositions_;
  return takeChanges(shownFace_, face_, zoom_, clip);
}

void FaceView::composeInto(const FaceInputs& inputs, const QImage& sheet, bool wide, const QStringList& chars,
                           bool smallFonts, const QRect& clip) {
  QImage& face = face_;
  // The background; a sheet smaller than the face leaves the rest as last painted.
  copyClipped(face, clip, 0, 0, sheet, 0, 0, sheet.width(), sheet.height());

  // The bottom h rows of the volume strip into the bottom h rows of the slot.
  const int h = volumeFillHeight(inputs.volume);
  if (h > 0) {
    copyClipped(face, clip, kVolumeSlot.x, kVolumeSlot.y + kVolumeSlot.h - h, sheet, kSheetVolumeFill.x,
                kSheetVolumeFill.y + kSheetVolumeFill.h - h, kSheetVolumeFill.w, h);
  }

  // The compact window shows the level strip and the volume slot only.
  if (wide) {
    const std::int32_t w = positionFillWidth(inputs.position, inputs.length);
    if (w > 0) {
      copyClipped(face, clip, kPositionBar.x, kPositionBar.y, sheet, kSheetPositionFill.x,
                  kSheetPositionFill.y, w, kSheetPositionFill.h);
    }

    if (inputs.playListShown) copySheetPart(face, clip, sheet, kPlayListLit);
    if (inputs.loop) copySheetPart(face, clip, sheet, kLoopLit);
    if (inputs.pressed == inputs.hit) {
      if (const SheetCopy* overlay = pressedOverlay(inputs.hit)) copySheetPart(face, clip, sheet, *overlay);
    }

    // All of the text lies within the clip: the clip holds its place.
    drawDisplayText(face, chars, inputs.textColor, smallFonts);
  }

  if (inputs.client.height() > layout::kFaceHeight * zoom_) copySheetPart(face, clip, sheet, kExpandLit);
}

QRegion FaceView::takeMeterChanges() {
  if (!meterToSend_) return {};
  meterToSend_ = false;
  return takeChanges(shownMeter_, meter_, zoom_, meter_.rect());
}

void MainWindow::composeFace() {
  if (!showsFace()) return;
  // Drawn from outside the tick (a volume, a seek, a skin): what the change brings the
  // tick reads from now on.
  tick_.wake();
  const tavro::browser::PlaylistBrowser* browser = companions_->browser();
  FaceInputs inputs;
  inputs.sheet = skin_.active().cacheKey();
  inputs.volume = playback_.volume();
  inputs.client = size();
  inputs.pixelRatio = view_.pixelRatio();
  // The compact window draws none of the rest, so a change there is no change.
  if (width() > layout::kCompactWidth * view_.zoom()) {
    inputs.position = playback_.position();
    inputs.length = playback_.length();
    inputs.playListShown = browser != nullptr && browser->isVisible();
    inputs.loop = playback_.loop();
    inputs.hit = hitTest(mouse_.x(), mouse_.y());
    inputs.pressed = mouse_.pressed();
    inputs.displayText = display_.text();
    inputs.textColor = view_.textColor();
    inputs.smallFonts = smallFontsInstalled();
  }
  QRegion changed = onWindow(view_.composeFace(inputs, skin_.active()));

  // One synchronous transfer of what changed since the last one: the changed parts of
  // the face, and those of the level strip when paintMeter composed a new meter. Straight
  // into the window's backing store where it can (sendStraight); else by repaints, the
  // paint events putting the finished buffers on the window: the strip paints itself, so
  // with the face it is marked for painting first and goes out with the face's repaint,
  // and alone it is repainted by itself. A tick that changed nothing sends nothing.
  LevelStrip* const strip = strip_->strip();
  const QRegion meterChanges = onWindow(view_.takeMeterChanges(), QPoint(layout::kMeter.x, layout::kMeter.y),
                                        strip->mapTo(this, QPoint(0, 0))) &
                               strip->rect();
  changed &= rect();
  if (changed.isEmpty() && meterChanges.isEmpty()) return;
  view_.countTransfer();
  // The strip covers its part of the face.
  if (view_.sendStraight(*this, strip->mapTo(this, QPoint(0, 0)), changed - strip_->panel()->geometry(),
                         meterChanges))
    return;
  if (!changed.isEmpty()) {
    if (!meterChanges.isEmpty()) strip->update(meterChanges);
    repaint(changed);
  } else {
    strip->repaint(meterChanges);
  }
}

bool FaceView::sendStraight(QWidget& window, QPoint strip, const QRegion& face, const QRegion& meter) {
  QBackingStore* store = window.backingStore();
  QWindow* shown = window.windowHandle();
  if (store == nullptr || shown == nullptr || !shown->isExposed() || !window.isVisible() || zoom_ != 1 ||
      face_.format() != QImage::Format_RGB32 || meter_.format() != QImage::Format_RGB32)
    return false;
  const QRegion all = face + meter.translated(strip);
  // Qt adds what is painted to the part of its pixmap still to upload; a region of many
  // rectangles, step after step, makes that union ever longer to work out. An opaque
  // window's backing store keeps the pixels around them as they are, so their bounds do.
  store->beginPaint(shown->format().hasAlpha() ? all : QRegion(all.boundingRect()));
  QPaintDevice* device = store->paintDevice();
  auto* image =
      device != nullptr && device->devType() == QInternal::Image ? static_cast<QImage*>(device) : nullptr;
  // Pixels the window's image takes as they are: 32 bits, opaque, one a logical pixel.
  const bool takes =
      image != nullptr && image->devicePixelRatio() == 1 &&
      (image->format() == QImage::Format_RGB32 || image->format() == QImage::Format_ARGB32_Premultiplied) &&
      (all - image->rect()).isEmpty() && (face - face_.rect()).isEmpty() && (meter - meter_.rect()).isEmpty();
  if (takes) {
    copyRegion(*image, face_, face, QPoint(0, 0));
    copyRegion(*image, meter_, meter, strip);
  }
  // The backing store holds what the window shows, and Qt puts it on the window again
  // when the window is exposed.
  store->endPaint();
  if (!takes) return false;
  if (!putOnX(*shown, *image, all)) store->flush(all, shown);
  return true;
}

// Qt's transfer of a backing store without shared memory uploads the changed part into a
// pixmap of the server's and copies it from there to the window: five requests a transfer
// (two clips, the upload, the copy, the clip's reset) and regions worked out for each. One
// image put straight on the window does the same for what changed. The pending part of
// Qt's pixmap, which the backing store keeps, is uploaded by Qt at its next transfer, so
// an expose still shows the backing store's pixels.
bool FaceView::putOnX(QWindow& shown, const QImage& image, const QRegion& region) {
  // The application's connection, looked up once: it lasts as long as the application.
  if (!x_.looked) {
    x_.looked = true;
    auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    x_.connection = x11 != nullptr ? x11->connection() : nullptr;
  }
  xcb_connection_t* connection = x_.connection;
  if (connection == nullptr) return false;
  const auto id = static_cast<xcb_window_t>(shown.winId());
  if (id != x_.window) learnXWindow(id);
  if (!x_.takes) return false;
  for (const QRect& r : region) {
    if (std::size_t(r.width()) * std::size_t(r.height()) * sizeof(QRgb) > x_.mostBytes) return false;
  }
  for (const QRect& r : region) {
    const std::size_t rowBytes = std::size_t(r.width()) * sizeof(QRgb);
    const auto bytes = static_cast<std::uint32_t>(rowBytes * std::size_t(r.height()));
    const std::uint8_t* data = image.constScanLine(r.y());
    // Whole rows of the image are its own bytes; a narrower rectangle's rows are gathered.
    if (r.x() != 0 || std::size_t(image.bytesPerLine()) != rowBytes) {
      xRows_.resize(std::size_t(r.width()) * std::size_t(r.height()));
      for (int y = 0; y < r.height(); ++y) {
        std::memcpy(xRows_.data() + std::size_t(y) * std::size_t(r.width()),
                    image.constScanLine(r.y() + y) + std::size_t(r.x()) * sizeof(QRgb), rowBytes);
      }
      data = reinterpret_cast<const std::uint8_t*>(xRows_.data());
    }
    xcb_put_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, id, x_.gc, std::uint16_t(r.width()),
                  std::uint16_t(r.height()), std::int16_t(r.x()), std::int16_t(r.y()), 0, x_.depth, bytes,
                  data);
  }
  xcb_flush(connection);
  return true;
}

void FaceView::learnXWindow(std::uint32_t id) {
  forgetXWindow();
  xcb_connection_t* connection = x_.connection;
  x_.window = id;
  xcb_get_geometry_reply_t* geometry =
      xcb_get_geometry_reply(connection, xcb_get_geometry(connection, id), nullptr);
  xcb_get_window_attributes_reply_t* attributes =
      xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, id), nullptr);
  const std::uint8_t depth = geometry != nullptr ? geometry->depth : 0;
  const xcb_visualid_t visual = attributes != nullptr ? attributes->visual : 0;
  std::free(geometry);
  std::free(attributes);
  // 32 bits a pixel in the host's byte order, red in the third byte and blue in the first:
  // the server reads the backing store's rows as they are.
  const xcb_setup_t* setup = xcb_get_setup(connection);
  const auto hostOrder =
      QSysInfo::ByteOrder == QSysInfo::LittleEndian ? XCB_IMAGE_ORDER_LSB_FIRST : XCB_IMAGE_ORDER_MSB_FIRST;
  bool pixels = false;
  for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem > 0; xcb_format_next(&f)) {
    if (f.data->depth == depth) pixels = f.data->bits_per_pixel == 32 && f.data->scanline_pad == 32;
  }
  bool colours = false;
  for (auto screen = xcb_setup_roots_iterator(setup); screen.rem > 0; xcb_screen_next(&screen)) {
    for (auto d = xcb_screen_allowed_depths_iterator(screen.data); d.rem > 0; xcb_depth_next(&d)) {
      if (d.data->depth != depth) continue;
      for (auto v = xcb_depth_visuals_iterator(d.data); v.rem > 0; xcb_visualtype_next(&v)) {
        if (v.data->visual_id != visual) continue;
        colours = v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR && v.data->red_mask == 0xFF0000u &&
                  v.data->green_mask == 0xFF00u && v.data->blue_mask == 0xFFu;
      }
    }
  }
  if (depth < 24 || setup->image_byte_order != hostOrder || !pixels || !colours) return;
  x_.depth = depth;
  x_.mostBytes =
      std::size_t{xcb_get_maximum_request_length(connection)} * 4 - sizeof(xcb_put_image_request_t);
  x_.gc = xcb_generate_id(connection);
  const std::uint32_t noExposures = 0;
  xcb_create_gc(connection, x_.gc, id, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
  x_.takes = true;
}

void FaceView::forgetXWindow() {
  if (x_.gc != 0) xcb_free_gc(x_.connection, x_.gc);
  x_.window = 0;
  x_.gc = 0;
  x_.depth = 0;
  x_.takes = false;
}

}  // namespace tavro::player
