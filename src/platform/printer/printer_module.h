// The entries of the printer module (libtervalix_printer.so), which the
// platform opens on demand: see printer_module.cpp.
#pragma once

class QPagedPaintDevice;

// The name the platform looks the entries up by.
#define TERVALIX_PRINTER_MODULE_ENTRY "tervalix_printer_module"

struct printer_module_entries {
  // A new high-resolution printer: the system's default one, or with pdf
  // true one that writes a PDF file. The caller owns it.
  QPagedPaintDevice* (*new_printer)(bool pdf);
  // The PDF file a printer made with pdf true writes.
  void (*set_output_file)(QPagedPaintDevice* printer, const char* path);
  // The name of the print job (UTF-8).
  void (*set_document_name)(QPagedPaintDevice* printer, const char* name);
  // The file the printer prints into (UTF-8; "" when it prints on paper),
  // valid until the next call.
  const char* (*output_file)(QPagedPaintDevice* printer);
  // Device pixels per inch.
  int (*resolution)(QPagedPaintDevice* printer);
  // Shows the printer choice and options dialog for the printer; true when
  // the user left it with OK.
  bool (*choose)(QPagedPaintDevice* printer);
};

extern "C" const printer_module_entries* tervalix_printer_module();
