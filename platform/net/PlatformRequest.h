// Opening a link in the system browser, after asking the user; what
// javax_microedition_midlet_MIDlet::platformRequest does.
#pragma once

#include <string>

// Asks the question (the window in front is minimised meanwhile). On yes
// starts the browser with the link whole (a failed start is logged) and
// answers true; on no brings the window back to the front and answers
// false. Blocks the calling thread while the question is open.
bool openLinkAfterQuestion(const std::u16string& link, const char16_t* question);
// Starts the system browser with the URL as its command line.
bool g_CallBrowser(const char16_t* url);
