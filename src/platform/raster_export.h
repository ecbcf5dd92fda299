// Hard copies of a drawn graph that go through the Qt painter: raster image
// files (PNG and BMP written by Qt, PCX by our own encoder), the clipboard
// image and the printer.
#pragma once

#include <string>

#include "platform/graph_canvas.h"

namespace tervalix {

enum class raster_format { kPcx, kBmp, kPng };

// Paints the graph into a width x height image and writes it to path in the
// format, through a temporary file renamed over the old one. False (the old
// file left as it was) when the image can't be made or written.
bool write_graph_image(const graph_painting& paint, int width, int height, raster_format format,
                       const std::string& path);

// Puts the graph, painted into a width x height image, on the clipboard
// (platform/clipboard.h reads the clipboard back).
bool put_graph_page_on_clipboard(const graph_painting& paint, int width, int height);

// One graph page for the printer: the page in points, its orientation and
// the print job's title.
struct graph_print_job {
  int width_points = 0;
  int height_points = 0;
  bool landscape = false;
  std::string title;
};

// Sets the printer's orientation from the job and asks for the printer and
// its options (the print dialog; unattended it is cancelled, scripted it takes
// a queued box answer). After OK the job's orientation is the one chosen.
// False when cancelled.
bool choose_graph_printer(graph_print_job& job);
// The device size of the job's page on the chosen printer: the page at the
// printer's resolution, shrunk to the printable area when it is larger.
void graph_printer_page_size(const graph_print_job& job, int& width, int& height);
// Prints the graph as one page, at the top of the printable area, centred
// across it. False when the printer can't be used.
bool print_graph(const graph_painting& paint, const graph_print_job& job);
// The file the last print went into when the user printed to a file (or a
// test to its PDF file); "" when it went to a printer.
std::string graph_print_file();

// Sends graph printing into a PDF file on Letter paper with margins of a
// quarter inch, as a printer would print it ("" goes back to the printer).
// Used by tests.
void set_graph_print_pdf_file(const std::string& path);

}  // namespace tervalix
