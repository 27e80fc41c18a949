// The question javax_microedition_midlet_MIDlet::platformRequest asks
// before a link is opened.
#pragma once

// System message 8, or its English text while the table is not filled.
const char16_t* linkQuestionText();
