/*
 * Builds a small tool window that shows what a loaded channel reports about itself, as caption and
 * value rows above a read-only text area. Each call to showTrack asks the layer for its texts by
 * key, collects the non-empty ones in fields_ and then rebuilds the form from that list, so
 * fields() and the visible rows agree. A module's message and name lists are gathered in a
 * separate string for the text area. Nothing refreshes by itself: the content stays as it was
 * until showTrack is called again. Closing normally ends in a hide, and hideEvent is where the
 * hidden signal is sent.
 */
#include "player/track_info_window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "audio/extensions.h"
#include "browser/tool_window.h"

namespace tavro::player {
namespace {

// A key the layer has no answer for and one with a blank answer both come back as an empty string,
// which the callers use to leave the row or section out.
QString infoOf(DWORD channel, const char* key) {
  const char* text = AudioChannelGetInfo(channel, key);
  return text != nullptr ? QString::fromUtf8(text).trimmed() : QString();
}

// "m:ss" (or "h:mm:ss") of a length in seconds, as the layer writes it; empty when unknown.
QString lengthText(const QString& seconds) {
  bool ok = false;
  const double value = seconds.toDouble(&ok);
  // An empty or non-numeric text fails the conversion and gives an empty result, so the length row
  // disappears instead of showing 0:00.
  if (!ok || value < 0) return {};
  const long long whole = std::llround(value);
  // Rounding comes before the split, so 59.6 becomes 60 and reads "1:00", never "0:60". Minutes
  // are padded to two digits only when hours precede them: 3725.4 gives 3725, then "02:05" here
  // and "1:02:05" below.
  const QString minutesAndSeconds = QStringLiteral("%1:%2")
                                        .arg((whole / 60) % 60, whole >= 3600 ? 2 : 1, 10, QLatin1Char('0'))
                                        .arg(whole % 60, 2, 10, QLatin1Char('0'));
  return whole >= 3600 ? QStringLiteral("%1:%2").arg(whole / 3600).arg(minutesAndSeconds) : minutesAndSeconds;
}

}  // namespace

TrackInfoWindow::TrackInfoWindow(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("trackInfo"));
  setWindowTitle(QStringLiteral("Información"));
  // A tool window with a title bar and no close, minimise or maximise box, as the Play List.
  setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  QFont small = font();
  small.setPixelSize(11);
  setFont(small);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 4);
  layout->setSpacing(4);
  form_ = new QFormLayout;
  form_->setHorizontalSpacing(8);
  form_->setVerticalSpacing(1);
  layout->addLayout(form_);
  words_ = new QPlainTextEdit(this);
  words_->setObjectName(QStringLiteral("words"));
  words_->setReadOnly(true);
  words_->setLineWrapMode(QPlainTextEdit::NoWrap);
  QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  fixed.setPixelSize(11);
  words_->setFont(fixed);
  layout->addWidget(words_, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  auto* close = new QToolButton(this);
  close->setObjectName(QStringLiteral("closeButton"));
  close->setText(QStringLiteral("Cerrar"));
  close->setAutoRaise(true);
  close->setFixedSize(52, 21);
  connect(close, &QToolButton::clicked, this, &QWidget::hide);
  buttons->addWidget(close);
  layout->addLayout(buttons);
  resize(300, 340);
  // Starts with the "nothing loaded" row and the text area hidden, so the window has valid content
  // before any track is shown.
  showTrack(0, {});
}

// Replaces the whole content; nothing of the previous track is kept. The channel is queried during
// the call only, so it must still be loaded then, while the file name serves just for its last
// part.
void TrackInfoWindow::showTrack(DWORD channel, const QString& fileName) {
  fields_.clear();
  QString words;
  const auto add = [this](const QString& caption, const QString& value) {
    if (!value.isEmpty()) fields_.append({caption, value});
  };
  // A module answers "orders"; a stream does not.
  const bool module = channel != 0 && AudioChannelGetInfo(channel, "orders") != nullptr;
  if (channel == 0) {
    add(QStringLiteral("Archivo"), QStringLiteral("Nada cargado"));
  } else if (module) {
    add(QStringLiteral("Archivo"), QFileInfo(fileName).fileName());
    add(QStringLiteral("Título"), infoOf(channel, "title"));
    add(QStringLiteral("Autor"), infoOf(channel, "artist"));
    add(QStringLiteral("Formato"), infoOf(channel, "format"));
    add(QStringLiteral("Creado con"), infoOf(channel, "tracker"));
    add(QStringLiteral("Canales"), infoOf(channel, "channels"));
    add(QStringLiteral("Órdenes"), infoOf(channel, "orders"));
    add(QStringLiteral("Patrones"), infoOf(channel, "patterns"));
    // Of a module of several, which one plays.
    const QString subsongs = infoOf(channel, "subsongs");
    const DWORD playing = AudioMusicGetSubsong(channel);
    // The layer counts subsongs from 0 and the row from 1: index 1 of 3 reads "2 de 3". With a
    // single subsong, or when the current one is unknown (-1), the plain count is shown.
    add(QStringLiteral("Subcanciones"), subsongs.toInt() > 1 && playing != DWORD(-1)
                                            ? QStringLiteral("%1 de %2").arg(playing + 1).arg(subsongs)
                                            : subsongs);
    add(QStringLiteral("Duración"), lengthText(infoOf(channel, "seconds")));
    // Each section ends with a newline, and a further one goes before every section but the first,
    // which leaves one blank line between them.
    const auto section = [&words](const QString& caption, const QString& body) {
      if (body.isEmpty()) return;
      if (!words.isEmpty()) words += QLatin1Char('\n');
      words += caption + QLatin1Char('\n') + body + QLatin1Char('\n');
    };
    section(QStringLiteral("Mensaje:"), infoOf(channel, "message"));
    section(QStringLiteral("Instrumentos:"), infoOf(channel, "instruments"));
    section(QStringLiteral("Muestras:"), infoOf(channel, "samples"));
  } else {
    add(QStringLiteral("Archivo"), QFileInfo(fileName).fileName());
    add(QStringLiteral("Formato"), infoOf(channel, "format"));
    add(QStringLiteral("Codificación"), infoOf(channel, "encoding"));
    const QString rate = infoOf(channel, "rate");
    // The unit is added only to a known rate; otherwise " Hz" alone would count as a value and get
    // a row.
    add(QStringLiteral("Frecuencia"), rate.isEmpty() ? rate : rate + QStringLiteral(" Hz"));
    add(QStringLiteral("Canales"), infoOf(channel, "channels"));
    const QString bits = infoOf(channel, "bits");
    // A bit depth of "0" is treated as no value, so its row is left out.
    add(QStringLiteral("Bits"), bits == QStringLiteral("0") ? QString() : bits);
    add(QStringLiteral("Duración"), lengthText(infoOf(channel, "seconds")));
    const struct {
      const char* key;
      const char* caption;
    } tags[] = {{"title", "Título"},       {"artist", "Artista"},      {"album", "Álbum"},
                {"track", "Pista"},        {"date", "Fecha"},          {"genre", "Género"},
                {"comment", "Comentario"}, {"copyright", "Copyright"}, {"software", "Software"}};
    for (const auto& tag : tags) add(QString::fromUtf8(tag.caption), infoOf(channel, tag.key));
  }

  while (form_->rowCount() > 0) form_->removeRow(0);
  // The old rows are gone by now, and removeRow deleted their labels with them, so repeated calls
  // do not pile up widgets.
  for (const auto& [caption, value] : fields_) {
    auto* label = new QLabel(value, this);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    form_->addRow(caption + QLatin1Char(':'), label);
  }
  words_->setPlainText(words);
  words_->setVisible(!words.isEmpty());
}

QString TrackInfoWindow::text() const { return words_->toPlainText(); }

void TrackInfoWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Spontaneous events come from the window system, such as a restore after minimising; the window
  // hints are applied only when the program itself shows the window.
  if (!event->spontaneous()) {
    tavro::browser::skipTaskbar(*this);
    tavro::browser::offerNoMaximise(*this);
  }
}

void TrackInfoWindow::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // A hide by the window system, such as minimising, is not reported, since the program still
  // counts the window as open.
  if (!event->spontaneous()) emit hidden();
}

void TrackInfoWindow::closeEvent(QCloseEvent* event) {
  // The window manager's close only hides it, as "Cerrar" does; the player's end closes it.
  if (QCoreApplication::closingDown()) {
    event->accept();
    return;
  }
  // Refusing the event keeps the window and its content alive; hide() then leads through
  // hideEvent, so listeners get the same signal as from the button.
  event->ignore();
  hide();
}

}  // namespace tavro::player
