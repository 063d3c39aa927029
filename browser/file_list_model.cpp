// The browser's file list: directories read with opendir/readdir on a thread of their
// own (Qt's own directory listing leaves out names that are not valid in the system's
// encoding), changes watched and read again after a pause.
#include "browser/file_list_model.h"

#include <dirent.h>
#include <sys/stat.h>

#include <QCollator>
#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <algorithm>
#include <cerrno>

#include "util/file_names.h"

namespace tavro::browser {
namespace {

// How long a change of the directory settles before it is read: a burst of changes
// (thousands of files copied in) is read a few times, not once per file.
constexpr int kSettleMs = 250;

// The suffix is lower-cased before the lookup, so `extensions` must hold lower-case entries
// without the dot: "Song.MP3" is looked up as "mp3", "a.tar.gz" as "gz". A name without a dot
// never matches.
bool hasExtension(const QString& name, const QStringList& extensions) {
  const qsizetype dot = name.lastIndexOf(u'.');
  if (dot <= 0 && !(dot == 0 && name.size() > 1)) return false;
  const QString suffix = name.mid(dot + 1).toLower();
  return extensions.contains(suffix);
}

// The type that readdir supplies settles most entries without a stat. Links, and file systems that
// report no type, need one; stat follows the link, so a link to a regular file counts and a
// dangling one does not.
bool isRegularFile(const QByteArray& dir, const dirent& entry) {
  if (entry.d_type == DT_REG) return true;
  if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN) return false;
  struct stat st {};
  const QByteArray path = dir + '/' + QByteArray(entry.d_name);
  return ::stat(path.constData(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

// Uses no model state, which lets it run on the listing thread.
Listing listAudioFiles(const QString& dir, const QStringList& extensions) {
  Listing listing;
  const QByteArray native = tavro::util::fileNameBytes(dir);
  DIR* handle = ::opendir(native.constData());
  if (handle == nullptr) {
    // A directory that is gone is told apart from one that can't be opened, as apply() signals the
    // first and shows a message row for the second.
    listing.outcome =
        (errno == ENOENT || errno == ENOTDIR) ? Listing::Outcome::Missing : Listing::Outcome::Unreadable;
    return listing;
  }
  while (const dirent* entry = ::readdir(handle)) {
    const QByteArray bytes(entry->d_name);
    if (bytes.startsWith('.')) continue;  // hidden files, as Qt's listings leave them out
    const QString pathName = tavro::util::fileNameFromBytes(bytes);
    const QString name = tavro::util::readableFileName(pathName);
    if (!hasExtension(name, extensions) || !isRegularFile(native, *entry)) continue;
    listing.files.push_back({name, pathName, bytes});
  }
  ::closedir(handle);
  QCollator collator;
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  collator.setNumericMode(true);
  std::sort(listing.files.begin(), listing.files.end(),
            [&collator](const ListedFile& a, const ListedFile& b) {
              // Numeric, case-blind order puts "2.wav" before "10.wav". Names that compare equal,
              // such as "A.wav" and "a.wav", fall back to their bytes, so the order doesn't depend
              // on what readdir returned first.
              const int order = collator.compare(a.name, b.name);
              return order != 0 ? order < 0 : a.bytes < b.bytes;
            });
  return listing;
}

FileListModel::FileListModel(const QStringList& extensions, QObject* parent)
    : QAbstractListModel(parent), extensions_(extensions) {
  settle_.setSingleShot(true);
  settle_.setInterval(kSettleMs);
  connect(&settle_, &QTimer::timeout, this, &FileListModel::startListing);
  connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this] {
    // A running timer is not restarted, or a steady stream of changes would put the reading off
    // for as long as it lasted. Changes at 0, 100 and 200 ms give one reading at 250 ms.
    if (!settle_.isActive()) settle_.start();
  });
}

// Blocks until running listings end: their threads post to this object, and a QThread must not be
// deleted while it runs.
FileListModel::~FileListModel() {
  for (QThread* thread : threads_) {
    thread->wait();
    delete thread;
  }
}

QString FileListModel::unreadableText() { return QStringLiteral("No se puede leer esta carpeta"); }

void FileListModel::setDirectory(const QString& dir) {
  if (!watcher_.directories().isEmpty()) watcher_.removePaths(watcher_.directories());
  // Makes the result of a listing still under way stale, even if the same directory is set again
  // later.
  ++generation_;
  settle_.stop();
  beginResetModel();
  dir_ = dir;
  files_.clear();
  unreadable_ = false;
  endResetModel();
  if (dir_.isEmpty()) return;
  // Watching starts before the reading, so a change made during it leads to another one. An
  // unreadable directory gets its watch in apply(), once a listing succeeds.
  if (QFileInfo(dir_).isReadable()) watcher_.addPath(dir_);
  listAgain_ = true;
  if (!listing_) startListing();
}

// Runs one listing at a time; a request made meanwhile is only noted in listAgain_. The thread
// works on copies, as the members belong to the model's thread.
void FileListModel::startListing() {
  if (listing_) {
    listAgain_ = true;
    return;
  }
  listAgain_ = false;
  listing_ = true;
  const QString dir = dir_;
  const unsigned generation = generation_;
  const QStringList extensions = extensions_;
  QThread* thread = QThread::create([this, dir, generation, extensions] {
    Listing listing = listAudioFiles(dir, extensions);
    // Queued, so that apply() runs in the model's thread, where rows may change.
    QMetaObject::invokeMethod(
        this,
        [this, dir, generation, listing = std::move(listing)]() mutable {
          apply(dir, generation, std::move(listing));
        },
        Qt::QueuedConnection);
  });
  threads_.push_back(thread);
  thread->start();
}

void FileListModel::apply(const QString& dir, unsigned generation, Listing listing) {
  // The thread that made this listing has ended or is ending.
  for (auto it = threads_.begin(); it != threads_.end();) {
    // The thread posts its result before it finishes, so it may still be running here; it then
    // stays in the list for a later call or the destructor.
    if ((*it)->isFinished()) {
      delete *it;
      it = threads_.erase(it);
    } else {
      ++it;
    }
  }
  // Cleared before any signal goes out, so that a slot which sets another directory can start its
  // listing at once.
  listing_ = false;
  if (generation != generation_ || dir != dir_) {
    startListing();  // the directory changed meanwhile
    return;
  }
  if (listing.outcome == Listing::Outcome::Missing) {
    emit directoryMissing();
    return;
  }
  // A directory that has become readable is watched from now on.
  if (listing.outcome == Listing::Outcome::Listed && !watcher_.directories().contains(dir_))
    watcher_.addPath(dir_);
  emit aboutToRelist();
  beginResetModel();
  files_ = std::move(listing.files);
  unreadable_ = listing.outcome == Listing::Outcome::Unreadable;
  endResetModel();
  emit listed();
  if (listAgain_) startListing();
}

// Null for a row out of range, and for the message row, as files_ is then empty. The pointer holds
// only until the list is next replaced.
const ListedFile* FileListModel::fileAt(int row) const {
  return row >= 0 && row < int(files_.size()) ? &files_[std::size_t(row)] : nullptr;
}

int FileListModel::rowOf(const QString& name) const {
  for (std::size_t row = 0; row < files_.size(); ++row) {
    if (files_[row].name == name) return int(row);
  }
  return -1;
}

int FileListModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  // The message for an unreadable directory takes up one row of its own.
  return unreadable_ ? 1 : int(files_.size());
}

QVariant FileListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
  if (unreadable_) return unreadableText();
  return files_[std::size_t(index.row())].name;
}

Qt::ItemFlags FileListModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  // The message row can't be selected as if it were a file.
  return unreadable_ ? Qt::ItemIsEnabled : Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

}  // namespace tavro::browser
