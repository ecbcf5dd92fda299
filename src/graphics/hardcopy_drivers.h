// The hard-copy drivers by number: what the export names a drawing of the
// graph onto the printer, a PostScript file, an image or a Windows metafile,
// and what each paper canvas says it is.
#pragma once

namespace tervalix {

inline constexpr int kPostScriptDriver = 2;
inline constexpr int kBitmapDriver = 6;
inline constexpr int kPrinterDriver = 10;
inline constexpr int kMetafileDriver = 11;

}  // namespace tervalix
