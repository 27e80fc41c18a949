// Wave-out: the Windows CE audio calls, on SDL2 audio.
//
// One device (id 0, or WAVE_MAPPER). Every open handle is a voice of one
// software mixer that resamples its PCM (8 or 16 bits, mono or stereo, any
// rate) to the device format, 44100 Hz stereo 16-bit. Buffers play straight
// from the caller's WAVEHDR memory; nothing is copied.
//
// Callbacks (WOM_OPEN, WOM_DONE, WOM_CLOSE) run on one layer thread, in the
// order they arose, never under the audio lock. waveOutReset returns after
// the WOM_DONE callbacks it caused have run, waveOutClose after every pending
// callback of the handle and its WOM_CLOSE. Called from a callback, close runs
// those callbacks itself, and reset leaves its own to follow.
//
// Without an audio device, or in headless mode, the mix is pulled in real
// time by a layer thread (the null sink), so positions advance and callbacks
// come as they would with sound.
#pragma once

#include "wince/wince.h"

// ---- types ---------------------------------------------------------------------
using DWORD_PTR = uintptr_t;
using LPSTR = char*;
using MMRESULT = UINT;
using MMVERSION = UINT;

struct HWAVEOUT__;
using HWAVEOUT = HWAVEOUT__*;

constexpr MMRESULT MMSYSERR_NOERROR = 0;
constexpr MMRESULT MMSYSERR_ERROR = 1;
constexpr MMRESULT MMSYSERR_BADDEVICEID = 2;
constexpr MMRESULT MMSYSERR_INVALHANDLE = 5;
constexpr MMRESULT MMSYSERR_NOMEM = 7;
constexpr MMRESULT MMSYSERR_NOTSUPPORTED = 8;
constexpr MMRESULT MMSYSERR_INVALFLAG = 10;
constexpr MMRESULT MMSYSERR_INVALPARAM = 11;
constexpr MMRESULT WAVERR_BADFORMAT = 32;
constexpr MMRESULT WAVERR_STILLPLAYING = 33;
constexpr MMRESULT WAVERR_UNPREPARED = 34;

constexpr UINT WAVE_MAPPER = 0xFFFFFFFFu;

constexpr UINT WOM_OPEN = 0x3BB;
constexpr UINT WOM_CLOSE = 0x3BC;
constexpr UINT WOM_DONE = 0x3BD;

// waveOutOpen flags
constexpr DWORD CALLBACK_TYPEMASK = 0x00070000;
constexpr DWORD CALLBACK_NULL = 0x00000000;
constexpr DWORD CALLBACK_WINDOW = 0x00010000;
constexpr DWORD CALLBACK_THREAD = 0x00020000;
constexpr DWORD CALLBACK_FUNCTION = 0x00030000;
constexpr DWORD CALLBACK_EVENT = 0x00050000;
constexpr DWORD WAVE_FORMAT_QUERY = 0x0001;
constexpr DWORD WAVE_ALLOWSYNC = 0x0002;

constexpr WORD WAVE_FORMAT_PCM = 1;

struct WAVEFORMATEX {
    WORD wFormatTag;
    WORD nChannels;
    DWORD nSamplesPerSec;
    DWORD nAvgBytesPerSec;
    WORD nBlockAlign;
    WORD wBitsPerSample;
    WORD cbSize;
};

constexpr DWORD WHDR_DONE = 0x00000001;
constexpr DWORD WHDR_PREPARED = 0x00000002;
constexpr DWORD WHDR_BEGINLOOP = 0x00000004;
constexpr DWORD WHDR_ENDLOOP = 0x00000008;
constexpr DWORD WHDR_INQUEUE = 0x00000010;

// The layer writes dwFlags while a buffer is queued; the rest is the caller's.
struct WAVEHDR {
    LPSTR lpData;
    DWORD dwBufferLength;
    DWORD dwBytesRecorded;
    DWORD_PTR dwUser;
    DWORD dwFlags;
    DWORD dwLoops;  // plays of the loop that begins here; 0 plays it once
    WAVEHDR* lpNext;
    DWORD_PTR reserved;
};

constexpr DWORD WAVECAPS_PITCH = 0x0001;
constexpr DWORD WAVECAPS_PLAYBACKRATE = 0x0002;
constexpr DWORD WAVECAPS_VOLUME = 0x0004;
constexpr DWORD WAVECAPS_LRVOLUME = 0x0008;
constexpr DWORD WAVECAPS_SYNC = 0x0010;
constexpr DWORD WAVECAPS_SAMPLEACCURATE = 0x0020;

constexpr unsigned MAXPNAMELEN = 32;

struct WAVEOUTCAPS {
    WORD wMid;
    WORD wPid;
    MMVERSION vDriverVersion;
    WCHAR szPname[MAXPNAMELEN];
    DWORD dwFormats;
    WORD wChannels;
    WORD wReserved1;
    DWORD dwSupport;
};

constexpr UINT TIME_MS = 0x0001;
constexpr UINT TIME_SAMPLES = 0x0002;
constexpr UINT TIME_BYTES = 0x0004;
constexpr UINT TIME_SMPTE = 0x0008;
constexpr UINT TIME_MIDI = 0x0010;
constexpr UINT TIME_TICKS = 0x0020;

struct MMTIME {
    UINT wType;
    union {
        DWORD ms;
        DWORD sample;
        DWORD cb;
        DWORD ticks;
        struct {
            BYTE hour, min, sec, frame, fps, dummy;
            BYTE pad[2];
        } smpte;
        struct {
            DWORD songptrpos;
        } midi;
    } u;
};

// The CALLBACK_FUNCTION procedure: handle, message, instance, parameter 1
// (the WAVEHDR for WOM_DONE), parameter 2.
using LPWAVECALLBACK = void (*)(HWAVEOUT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR);

// ---- calls ---------------------------------------------------------------------
UINT waveOutGetNumDevs();
MMRESULT waveOutGetDevCaps(UINT deviceId, WAVEOUTCAPS* caps, UINT capsSize);
// callback is an LPWAVECALLBACK with CALLBACK_FUNCTION; CALLBACK_NULL gives no callbacks.
MMRESULT waveOutOpen(HWAVEOUT* handle, UINT deviceId, const WAVEFORMATEX* format,
                     DWORD_PTR callback, DWORD_PTR instance, DWORD flags);
MMRESULT waveOutClose(HWAVEOUT handle);
MMRESULT waveOutPrepareHeader(HWAVEOUT handle, WAVEHDR* header, UINT headerSize);
MMRESULT waveOutUnprepareHeader(HWAVEOUT handle, WAVEHDR* header, UINT headerSize);
MMRESULT waveOutWrite(HWAVEOUT handle, WAVEHDR* header, UINT headerSize);
MMRESULT waveOutReset(HWAVEOUT handle);
MMRESULT waveOutPause(HWAVEOUT handle);
MMRESULT waveOutRestart(HWAVEOUT handle);
MMRESULT waveOutGetPosition(HWAVEOUT handle, MMTIME* time, UINT timeSize);
// A null handle means the device volume, applied to the whole mix; a handle
// means that voice's own gain. Low word left, high word right, 0xFFFF full.
MMRESULT waveOutGetVolume(HWAVEOUT handle, DWORD* volume);
MMRESULT waveOutSetVolume(HWAVEOUT handle, DWORD volume);
// The device has no playback-rate control: MMSYSERR_NOTSUPPORTED.
MMRESULT waveOutGetPlaybackRate(HWAVEOUT handle, DWORD* rate);
MMRESULT waveOutSetPlaybackRate(HWAVEOUT handle, DWORD rate);

// ---- host controls (not Windows CE calls) ------------------------------------------
// Before the first waveOutOpen (or after WinceAudioShutdown): headless mixes
// to the null sink; a capture path sends the mix to that WAV file instead of
// the device (44100 Hz stereo 16-bit, written as it plays, its header kept
// current). False while the mixer runs.
bool WinceAudioConfigure(bool headless, const char* captureWavPath);
// Closes every handle (its buffers returned with WOM_DONE, then WOM_CLOSE),
// stops the device and the layer threads and closes the capture file. The
// next waveOutOpen starts again. False when called from a callback.
bool WinceAudioShutdown();
// How many devices waveOutGetNumDevs reports: 1 (the default) or 0, with
// which waveOutOpen fails as for a machine without a wave-out device.
void WinceAudioSetDeviceCount(int count);
// Closes a handle without waiting, for callers that must not block (a
// destructor run by the collector): queued buffers are dropped at once and
// the mixer stops reading them before the call returns; the handle's
// callbacks still in flight are delivered, then release(context) runs on the
// callback thread and the handle is gone.
MMRESULT WinceWaveOutRelease(HWAVEOUT handle, void (*release)(void* context), void* context);
