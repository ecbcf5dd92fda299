// The form module: builds dialogs from Qt Designer forms. It is a shared
// object of its own, opened by the platform when a dialog is first loaded,
// so that a session that shows no dialog (an unattended run) does not load
// Qt UiTools and the OpenGL libraries behind it.
#include "platform/forms/form_module.h"

#include <QCoreApplication>
#include <QStringList>
#include <QUiLoader>

namespace {

// The forms hold Qt's own widgets only. A loader made with the library's
// plugin folders loads every designer plugin installed there (one of them
// brings Qt Quick into the process), so the one loader is made with none.
QUiLoader& form_loader() {
  static QUiLoader* const loader = [] {
    const QStringList library_paths = QCoreApplication::libraryPaths();
    QCoreApplication::setLibraryPaths({});
    auto* made = new QUiLoader;
    QCoreApplication::setLibraryPaths(library_paths);
    return made;
  }();
  return *loader;
}

}  // namespace

extern "C" QWidget* tervalix_load_form(QIODevice* form) { return form_loader().load(form); }
