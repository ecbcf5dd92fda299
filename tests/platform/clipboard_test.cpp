// The clipboard holds text and the graph area's picture.
#include <gtest/gtest.h>

#include "platform/clipboard.h"
#include "platform/main_window.h"
#include "platform/qt_internal.h"

namespace tervalix {
namespace {

TEST(Clipboard, HoldsTextAndTheGraphPicture) {
  put_clipboard_text("Deconv Output\n  BASAL SEC.  1.2345E-01");
  EXPECT_EQ(clipboard_text(), "Deconv Output\n  BASAL SEC.  1.2345E-01");

  EXPECT_FALSE(copy_graph_image_to_clipboard());  // nothing shown yet
  QImage image(64, 48, QImage::Format_RGB32);
  image.fill(Qt::blue);
  set_graph_image(image);
  EXPECT_TRUE(copy_graph_image_to_clipboard());
  int width = 0, height = 0;
  clipboard_image_size(width, height);
  EXPECT_EQ(width, 64);
  EXPECT_EQ(height, 48);
}

}  // namespace
}  // namespace tervalix
