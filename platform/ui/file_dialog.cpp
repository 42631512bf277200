#include "platform/ui/file_dialog.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QTreeView>

#include "platform/text/french.h"
#include "platform/text/qt_text.h"
#include "platform/ui/placement.h"

namespace platform {

namespace {

// The columns of the dialog's detailed view, as Qt's file system model numbers them.
enum Column { kName = 0, kSize = 1, kType = 2, kModified = 3 };

// Qt writes sizes and dates in the language of the desktop, and names a folder's type in
// English: here they are French, as the rest of the interface is.
class FrenchColumns : public QIdentityProxyModel {
 public:
  using QIdentityProxyModel::QIdentityProxyModel;

  QVariant data(const QModelIndex& index, int role) const override {
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    if (role != Qt::DisplayRole || !files || !index.isValid()) return QIdentityProxyModel::data(index, role);
    static const QLocale french(QLocale::French, QLocale::France);
    const QModelIndex entry = mapToSource(index);
    switch (index.column()) {
      case kSize:
        if (!files->isDir(entry)) return french.formattedDataSize(files->size(entry));
        break;
      case kType:
        if (files->isDir(entry)) return ToQString(french::kFolderKind);
        break;
      case kModified: return french.toString(files->lastModified(entry), QLocale::ShortFormat);
      default: break;
    }
    return QIdentityProxyModel::data(index, role);
  }
};

}  // namespace

bool ExecFileDialog(QFileDialog& dialog) {
  dialog.setProxyModel(new FrenchColumns(&dialog));  // the dialog owns it
  if (auto* view = dialog.findChild<QTreeView*>()) {
    // Sizes, types and dates are shown whole; the names take the room left.
    QHeaderView* header = view->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(kName, QHeaderView::Stretch);
    for (const int column : {kSize, kType, kModified}) header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
  }
  if (const QWidget* parent = dialog.parentWidget()) dialog.resize(FittingTheScreenOf(*parent, dialog.size()));
  return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
}

}  // namespace platform
