// The program's host options, parsed before WinMain, and the timed host
// script (--script) that drives input and takes screenshots.
#pragma once

#include <cstdint>
#include <string>

#include "platform/shell/Shell.h"

struct HostOptions {
    std::string root;  // device root; empty: the default
    bool headless = false;
    bool portrait = false;
    int scale = 1;
    bool fullscreen = false;
    unsigned speed = 1;
    unsigned frameMs = 0;  // --frame-ms; 0: the game's clock is the real one
    bool log = false;
    std::string script;
    bool answerYes = false;  // --answer: headless message boxes' answer
    bool seeded = false;     // --seed given
    long long seed = 0;
    bool frameStats = false;  // --frame-stats
    bool help = false;
};

// False with a message for an unknown option or a bad value.
bool parseHostOptions(int argc, char** argv, HostOptions& options, std::string& error);
// The --help text.
const char* hostOptionsUsage();
// The --seed value of the running program; false when it starts from the clock.
bool hostRandomSeed(long long& seed);
// The --frame-ms value of the running program; 0 when none was given.
unsigned hostFrameMs();
// Sets it (runHostProgram does, from --frame-ms); the calling thread is
// taken as the one that pumps and runs the host script.
void setHostFrameMs(unsigned ms);
// The counted clock: with --frame-ms N, a fixed start plus N ms for every
// frame shown so far; without it, System.currentTimeMillis. A program makes
// it its game's clock with one assignment (cGame::s_clockHook = &hostClockMs).
int64_t hostClockMs();
// The frame gate, with --frame-ms and a host script: a frame that a frame
// event is due at is not followed by the next one until the pump has run
// the event and, in a whole turn after, delivered what it sent (messages,
// power and orientation changes); frames with no event due run freely. The
// painting thread calls it before it paints each frame (the canvas's
// repaint does) and waits in a safe region, holding no lock. It never waits
// on the pump's own thread, once every event has run, or once the pump has
// stopped: no wall-clock limit decides when it opens.
void hostFrameGate();
// Whether a thread waits at the frame gate now.
bool hostFrameGateHolding();
// The pump has stopped turning for good (the shell's stop): the gate opens.
void hostPumpStopped();
// The default device root: "device" beside the program when that folder
// exists, else $XDG_DATA_HOME/tarnvale (~/.local/share/tarnvale).
std::string defaultDeviceRoot(const char* argv0);

// Parses the options, prepares the host (device root, window, clock, sound,
// logging, script) and runs WinMain with the MIDlet the factory makes.
// Answers the exit code (2 for bad options or a bad script, 0 after --help).
int runHostProgram(int argc, char** argv, MidletFactory factory);

// ---- the host script ----
// One event per line: "frame N ACTION" (once N frames have been presented)
// or "ms N ACTION" (N ms of the device clock after start); "#" starts a
// comment. Frame events and time events each run once their own condition
// holds, in file order within each kind (a frame event that cannot come
// holds back only later frame events). Actions, pen positions in device
// (portrait 480 x 640) pixels:
//   keydown VK | keyup VK | key VK   (VK a decimal virtual key; "ime" after
//                                     it sends it through the input method)
//   tap X Y | down X Y | move X Y | up X Y | drag X0 Y0 X1 Y1 STEPS
//   focus lost | focus gained
//   power on | power suspend | power idle | power unattended
//   orientation 0|90|180|270 [held]
//   close
//   screenshot FILE.png             (what the window shows)
bool loadHostScript(const std::string& path, std::string& error);
bool parseHostScript(const std::string& text, std::string& error);
// Runs every event that is due; the pump calls it each turn.
void runHostScript();
// Whether every event has run.
bool hostScriptDone();
