// The printer module: Qt's printers and print dialog. It is a shared object
// of its own, opened by the platform when a printer is first needed, so that
// a session that never prints (nearly every unattended run) does not load Qt
// Print Support.
#include "platform/printer/printer_module.h"

#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>

namespace {

QPrinter& as_printer(QPagedPaintDevice* device) { return *static_cast<QPrinter*>(device); }

QPagedPaintDevice* new_printer(bool pdf) {
  auto* printer = new QPrinter(QPrinter::HighResolution);
  if (pdf) printer->setOutputFormat(QPrinter::PdfFormat);
  return printer;
}

void set_output_file(QPagedPaintDevice* printer, const char* path) {
  as_printer(printer).setOutputFileName(QString::fromUtf8(path));
}

void set_document_name(QPagedPaintDevice* printer, const char* name) {
  as_printer(printer).setDocName(QString::fromUtf8(name));
}

const char* output_file(QPagedPaintDevice* printer) {
  static QByteArray name;
  name = as_printer(printer).outputFileName().toUtf8();
  return name.constData();
}

int resolution(QPagedPaintDevice* printer) { return as_printer(printer).resolution(); }

// The file a print to a file proposes stands in the program's working folder
// (the current one), where the kit would propose the home folder whenever
// the working folder lies outside it; a file the printer already names stays.
void propose_working_folder(QPrintDialog& dialog, const QPrinter& printer) {
  auto* name = dialog.findChild<QLineEdit*>("filename");
  if (name == nullptr || name->text().isEmpty() || !printer.outputFileName().isEmpty()) return;
  name->setText(QDir::current().filePath(QFileInfo(name->text()).fileName()));
}

bool choose(QPagedPaintDevice* printer) {
  QPrintDialog dialog(&as_printer(printer));
  propose_working_folder(dialog, as_printer(printer));
  return dialog.exec() == QDialog::Accepted;
}

}  // namespace

extern "C" const printer_module_entries* tervalix_printer_module() {
  static const printer_module_entries entries{new_printer, set_output_file, set_document_name, output_file, resolution,
                                                 choose};
  return &entries;
}
