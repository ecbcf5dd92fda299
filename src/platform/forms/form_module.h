// The entry of the form module (libtervalix_forms.so), which the platform
// opens on demand: see form_module.cpp.
#pragma once

class QIODevice;
class QWidget;

// The name the platform looks the entry up by.
#define TERVALIX_LOAD_FORM_ENTRY "tervalix_load_form"

// The widget that the Qt Designer form read from the device describes; null
// when the form cannot be read. The caller owns it.
extern "C" QWidget* tervalix_load_form(QIODevice* form);
