// The browser's view pieces: the model that keeps one drive's branch of the file
// system's directory tree, and the delegate that gives the lists rows of one height.
#pragma once

#include <QSortFilterProxyModel>
#include <QString>
#include <QStyledItemDelegate>

namespace tavro::browser {

// Whether `path` lies inside the directory `dir` (not equal to it).
bool isInside(const QString& path, const QString& dir);

// The directory tree of one drive: of the file system model's rows it keeps the drive's
// root, what lies below it, and the directories above it (so that the tree can be rooted
// at the root's parent and show the root itself as its one top item).
class DirBranchModel final : public QSortFilterProxyModel {
 public:
  using QSortFilterProxyModel::QSortFilterProxyModel;

  void setDrive(const QString& root) {
    drive_ = root;
    invalidateFilter();
  }

 protected:
  bool filterAcceptsRow(int row, const QModelIndex& parent) const override;

 private:
  QString drive_;
};

// Rows of one fixed height; the file list shows names only, as a file list box does.
class RowDelegate final : public QStyledItemDelegate {
 public:
  RowDelegate(int height, bool icons, QObject* parent)
      : QStyledItemDelegate(parent), height_(height), icons_(icons) {}

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return {QStyledItemDelegate::sizeHint(option, index).width(), height_};
  }

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    if (!icons_) option->features &= ~QStyleOptionViewItem::HasDecoration;
  }

 private:
  int height_;
  bool icons_;
};

}  // namespace tavro::browser
