// javax_microedition_midlet_MIDlet::platformRequest: opening a link in the
// system browser after asking the user.
#pragma once

class String;
class javax_microedition_midlet_MIDlet;

// The question asked first: system message 8, or its English text while
// the table is not filled.
const char16_t* linkQuestionText();

// Minimises the game window and asks; on yes starts the browser (the
// window stays minimised, a failure is logged), on no brings the window
// back to the front. Always false. A URL of any length is taken whole.
bool javax_microedition_midlet_MIDlet_platformRequest(javax_microedition_midlet_MIDlet* midlet,
                                                      String* url);
