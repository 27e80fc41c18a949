// Wave-out calls: handles, the callback thread and the sinks that pull the mix
// (the SDL2 audio device, or a real-time layer thread with or without a
// capture file).
#include "wince/wince_audio.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <SDL.h>

#include "wince/wince_audio_mixer.h"
#include "wince/wince_internal.h"

using namespace wince_audio;

namespace {

// Mixes the open handles into one output stream and reports finished buffers to their owners. A
// sink, either SDL's callback or sinkLoop, pulls the mix under the audio lock, and each buffer
// that ends becomes a Notice. callbackLoop delivers the notices in order with the lock dropped, so
// a callback may itself make wave-out calls. Close and reset wait until a handle's notices are
// delivered, except on the callback thread, which would be waiting for itself. The first open
// starts the threads; WinceAudioShutdown drains and joins them. Where both are needed, the life
// lock is taken before the audio lock.
constexpr size_t kSinkChunkFrames = kDeviceRate / 100;  // 10 ms
constexpr uint16_t kSdlBufferFrames = 1024;

// A mixer voice with its callback bookkeeping, owned by Layer::handles. While the layer runs it
// may be erased only when no waveOutReset holds it and no other thread still has to deliver its
// notices. The HWAVEOUT given out is the id, not a pointer, so a stale handle is looked up and not
// found instead of being dereferenced.
struct Handle final : Voice {
    Handle(uint64_t id_, const WAVEFORMATEX& f) : Voice(f), id(id_) {}
    uint64_t id;
    LPWAVECALLBACK callback = nullptr;
    DWORD_PTR instance = 0;
    // Once set, findLocked no longer finds the handle, so further calls answer
    // MMSYSERR_INVALHANDLE while its last notices are still on their way.
    bool closing = false;
    bool closed = false;  // closed while a waveOutReset still waits on it
    bool released = false;  // WinceWaveOutRelease: gone once its notices are delivered
    // Goes up when a notice is queued and down only after its callback has returned, so zero means
    // finished, not merely taken off the queue.
    int inFlight = 0;     // callbacks queued or running
    int holds = 0;        // waveOutReset calls waiting on it

    HWAVEOUT handle() const { return reinterpret_cast<HWAVEOUT>(uintptr_t(id)); }
};

// Carries copies of all the callback needs, so delivery never touches the Handle, which may be
// erased in the meantime.
struct Notice {
    uint64_t id;
    LPWAVECALLBACK callback;
    HWAVEOUT handle;
    UINT message;
    DWORD_PTR instance;
    DWORD_PTR param;
};

// Stopping covers the time when shutdown has let go of the audio lock but its threads still run;
// opens are refused then.
enum class State { Stopped, Running, Stopping };

struct Layer {
    std::mutex life;  // start, shutdown and configuration
    std::mutex lock;  // the audio lock: everything below
    std::condition_variable noticeReady;
    std::condition_variable delivered;

    State state = State::Stopped;
    bool headless = false;
    std::string capturePath;

    Mixer mixer;
    // Kept between pulls so that clearing it retains its capacity and the audio path seldom
    // allocates.
    std::vector<Retired> retired;
    std::unordered_map<uint64_t, std::unique_ptr<Handle>> handles;
    // Ids are not reused and start at 1, so no handle is null; the volume calls take null to mean
    // the whole device.
    uint64_t nextId = 1;
    // Shutdown may not clear the handles until this is zero, because each waiter still uses its
    // Handle* after waking.
    int waiters = 0;  // calls waiting for callbacks while holding a Handle*

    std::deque<Notice> notices;
    bool noticesStopping = false;
    std::thread callbackThread;
    std::thread::id callbackThreadId;

    SDL_AudioDeviceID device = 0;

    // Null sink (and capture): its own stop signal.
    std::thread sinkThread;
    // Guards sinkStop only. Being separate from the audio lock, it lets the sink sleep without
    // blocking wave-out calls.
    std::mutex sinkMutex;
    std::condition_variable sinkWake;
    bool sinkStop = false;
    int captureFd = -1;
    uint64_t captureBytes = 0;
};

// Never destroyed: the layer threads may run while statics are torn down.
Layer& layer() {
    static Layer* l = new Layer;
    return *l;
}

// With no callback thread the stored id is the default one, which matches no running thread.
bool onCallbackThread(const Layer& l) { return std::this_thread::get_id() == l.callbackThreadId; }

Handle* findLocked(Layer& l, HWAVEOUT h) {
    auto it = l.handles.find(uint64_t(reinterpret_cast<uintptr_t>(h)));
    if (it == l.handles.end() || it->second->closing) return nullptr;
    return it->second.get();
}

void postLocked(Layer& l, Handle& h, UINT message, DWORD_PTR param) {
    // Without a callback nothing is queued and inFlight stays unchanged, so close and reset have
    // nothing to wait for.
    if (h.callback == nullptr) return;
    l.notices.push_back({h.id, h.callback, h.handle(), message, h.instance, param});
    ++h.inFlight;
    l.noticeReady.notify_one();
}

void deliveredLocked(Layer& l, uint64_t id) {
    auto it = l.handles.find(id);
    // The handle may be gone already, when its own callback closed it.
    if (it != l.handles.end()) {
        Handle& h = *it->second;
        --h.inFlight;
        // Only released handles are freed here; a handle being closed or reset is freed by the
        // call that waits on it.
        if (h.released && h.inFlight == 0 && h.holds == 0) l.handles.erase(it);
    }
    l.delivered.notify_all();
}

// The last notice of a released handle: its owner's release function.
void runRelease(HWAVEOUT, UINT, DWORD_PTR context, DWORD_PTR release, DWORD_PTR) {
    // The notice carries the context in its instance slot and the release function in its param
    // slot.
    reinterpret_cast<void (*)(void*)>(release)(reinterpret_cast<void*>(context));
}

// Waits on `delivered` until ready() holds. The wait counts as a blocking
// call (the hooks run outside the audio lock); Shutdown waits for it to end.
template <class Ready>
void waitLocked(Layer& l, std::unique_lock<std::mutex>& lk, Ready ready) {
    if (ready()) return;
    // Counted before the lock is dropped, so a shutdown that gets in between already sees this
    // waiter.
    ++l.waiters;
    lk.unlock();
    WinceBlockingEnter();
    lk.lock();
    l.delivered.wait(lk, ready);
    // The leave hook may itself block, so it too runs without the audio lock.
    lk.unlock();
    WinceBlockingLeave();
    lk.lock();
    --l.waiters;
    // Wakes a shutdown waiting for waiters to reach zero. The lock stays held on return, so the
    // caller can finish with its Handle* before the handles are cleared.
    l.delivered.notify_all();
}

// Runs, here on the callback thread, the callbacks still queued for a handle
// (the one running now is the caller's).
void deliverQueuedHere(Layer& l, std::unique_lock<std::mutex>& lk, uint64_t id) {
    for (auto it = l.notices.begin(); it != l.notices.end();) {
        if (it->id != id) {
            ++it;
            continue;
        }
        Notice n = *it;
        l.notices.erase(it);
        lk.unlock();
        n.callback(n.handle, n.message, n.instance, n.param, 0);
        lk.lock();
        deliveredLocked(l, id);
        // The queue may have changed while the lock was dropped, so the iterator is stale and the
        // scan starts over. With A1, B1, A2 queued and A closing, this runs A1 and A2 and leaves
        // B1.
        it = l.notices.begin();
    }
}

void callbackLoop(Layer* l) {
    std::unique_lock<std::mutex> lk(l->lock);
    for (;;) {
        l->noticeReady.wait(lk, [&] { return !l->notices.empty() || l->noticesStopping; });
        // Reached with an empty queue only when stopping, so a stop request never discards queued
        // notices.
        if (l->notices.empty()) break;
        Notice n = l->notices.front();
        l->notices.pop_front();
        lk.unlock();
        n.callback(n.handle, n.message, n.instance, n.param, 0);
        lk.lock();
        deliveredLocked(*l, n.id);
    }
}

// Pulls one stretch of the mix; finished buffers become WOM_DONE callbacks.
void mixLocked(Layer& l, int16_t* out, size_t frames) {
    l.retired.clear();
    l.mixer.mix(out, frames, l.retired);
    for (const Retired& r : l.retired) {
        // The cast holds because waveOutOpen is what adds voices to this mixer, and it adds
        // Handles. Close and release remove the voice before the Handle is freed.
        auto* h = static_cast<Handle*>(r.voice);
        postLocked(l, *h, WOM_DONE, reinterpret_cast<DWORD_PTR>(r.header));
    }
}

void SDLCALL sdlPull(void* user, Uint8* stream, int len) {
    auto* l = static_cast<Layer*>(user);
    std::lock_guard<std::mutex> lk(l->lock);
    // A frame is one 16-bit sample for each channel: with two channels, 4096 bytes are 1024
    // frames.
    mixLocked(*l, reinterpret_cast<int16_t*>(stream), size_t(len) / (2 * kDeviceChannels));
}

// ---- capture file --------------------------------------------------------------------

void put16(uint8_t* p, uint16_t v) {
    // Low byte first, as RIFF requires, whatever the host's order: 0x1234 is stored as 34 12.
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
    put16(p, uint16_t(v));
    put16(p + 2, uint16_t(v >> 16));
}

bool writeAll(int fd, const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    while (size > 0) {
        ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        // A write of zero bytes counts as failure, since retrying it could loop forever.
        if (n <= 0) return false;
        p += n;
        size -= size_t(n);
    }
    return true;
}

bool writeCaptureSizes(int fd, uint64_t dataBytes) {
    uint8_t riff[4], data[4];
    // The RIFF size covers the 36 header bytes after it plus the data: 1000 data bytes give 1036
    // here and 1000 at offset 40. pwrite leaves the file position alone, so the next chunk still
    // lands at the end.
    put32(riff, uint32_t(36 + dataBytes));
    put32(data, uint32_t(dataBytes));
    return ::pwrite(fd, riff, 4, 4) == 4 && ::pwrite(fd, data, 4, 40) == 4;
}

int openCapture(const std::string& path) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return -1;
    uint8_t h[44];
    std::memcpy(h, "RIFF", 4);
    // The sizes describe an empty recording until writeCaptureSizes updates them.
    put32(h + 4, 36);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    put32(h + 16, 16);
    put16(h + 20, WAVE_FORMAT_PCM);
    put16(h + 22, kDeviceChannels);
    put32(h + 24, kDeviceRate);
    put32(h + 28, kDeviceRate * kDeviceChannels * 2);
    put16(h + 32, kDeviceChannels * 2);
    put16(h + 34, 16);
    std::memcpy(h + 36, "data", 4);
    put32(h + 40, 0);
    if (!writeAll(fd, h, sizeof h)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// ---- null sink -----------------------------------------------------------------------

// Pulls the mix at the device rate against the steady clock, times the
// clock's speed (WinceSetClock), so a sped-up headless run plays its sound
// as fast as its frames; a capture file receives what it pulls. After a long
// stall it resumes from now rather than racing to catch up.
void sinkLoop(Layer* l) {
    using clock = std::chrono::steady_clock;
    // Comes to 10000 microseconds: at a rate of 44100, for instance, 441 frames are 441000000 /
    // 44100.
    const auto chunkTime = std::chrono::microseconds(1000000 * kSinkChunkFrames / kDeviceRate);
    std::vector<int16_t> chunk(kSinkChunkFrames * kDeviceChannels);
    auto next = clock::now();
    for (;;) {
        {
            // The audio lock covers the mix alone, so a slow disk does not hold up wave-out calls.
            std::lock_guard<std::mutex> lk(l->lock);
            mixLocked(*l, chunk.data(), kSinkChunkFrames);
        }
        if (l->captureFd >= 0) {
            const size_t bytes = chunk.size() * sizeof(int16_t);
            // WAV sizes are 32 bits, so data plus 36 must fit; the test comes before the write.
            // After a failure the loop goes on pulling without the file, so buffers still finish
            // and their callbacks still run.
            if (l->captureBytes + bytes > 0xFFFFFFFFull - 36 || !writeAll(l->captureFd, chunk.data(), bytes)) {
                std::fprintf(stderr, "waveOut capture: write failed, capture stopped\n");
                ::close(l->captureFd);
                l->captureFd = -1;
            } else {
                l->captureBytes += bytes;
                // Updated after every chunk, so the file is readable even if the program ends
                // without a shutdown.
                writeCaptureSizes(l->captureFd, l->captureBytes);
            }
        }
        // Advances from the previous deadline, not from now, so the time spent mixing and writing
        // does not add up as drift. At speed 4 the step is 2500 microseconds.
        next += chunkTime / WinceClockSpeed();
        const auto now = clock::now();
        // A lag of 60 ms is made up by pulling chunks without sleeping; one of 150 ms is dropped.
        if (now - next > std::chrono::milliseconds(100)) next = now;
        std::unique_lock<std::mutex> lk(l->sinkMutex);
        if (l->sinkWake.wait_until(lk, next, [&] { return l->sinkStop; })) break;
    }
}

// ---- start and stop ------------------------------------------------------------------

// Without a device the mix goes to the null sink, said in one line; what
// the audio drivers on the way report goes to the log.
bool openSdlDevice(Layer& l) {
    std::string missing;
    {
        // Lives in an inner block, so its effect has ended before the line about the missing
        // device is printed.
        WinceQuietStderr quiet("SDL audio");
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            missing = SDL_GetError();
        } else {
            SDL_AudioSpec want{};
            SDL_AudioSpec have{};
            want.freq = int(kDeviceRate);
            want.format = AUDIO_S16SYS;
            want.channels = uint8_t(kDeviceChannels);
            want.samples = kSdlBufferFrames;
            want.callback = sdlPull;
            want.userdata = &l;
            // The final 0 allows no changes to the format, so SDL converts if the hardware differs
            // and sdlPull can rely on the layout asked for.
            l.device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
            if (l.device == 0) {
                missing = SDL_GetError();
                SDL_QuitSubSystem(SDL_INIT_AUDIO);
            }
        }
    }
    if (l.device == 0) {
        std::fprintf(stderr, "No sound device (%s): playing without sound.\n", missing.c_str());
        return false;
    }
    // SDL opens a device paused; pulling begins only here.
    SDL_PauseAudioDevice(l.device, 0);
    return true;
}

// Called with the life lock held and the state Stopped.
bool startLocked(Layer& l) {
    l.noticesStopping = false;
    try {
        l.callbackThread = std::thread(callbackLoop, &l);
    } catch (const std::system_error&) {
        return false;
    }
    // Stored before the state becomes Running, so it is in place before any open can queue a
    // callback.
    l.callbackThreadId = l.callbackThread.get_id();

    bool started = false;
    // A capture path takes precedence over both the device and the headless setting.
    if (!l.capturePath.empty()) {
        l.captureFd = openCapture(l.capturePath);
        l.captureBytes = 0;
        if (l.captureFd < 0)
            std::fprintf(stderr, "waveOutOpen: cannot create capture file %s: %s\n", l.capturePath.c_str(),
                         std::strerror(errno));
    } else if (!l.headless) {
        started = openSdlDevice(l);
    }
    // The null sink runs for a headless setup, a missing device or a capture. When the capture
    // file could not be created nothing starts, so the open fails instead of playing unrecorded.
    if (!started && (l.capturePath.empty() || l.captureFd >= 0)) {
        l.sinkStop = false;
        try {
            l.sinkThread = std::thread(sinkLoop, &l);
            started = true;
        } catch (const std::system_error&) {
        }
    }
    if (!started) {
        // Undoes the partial start: file closed, callback thread stopped and joined, state still
        // Stopped, so a later open can try again.
        if (l.captureFd >= 0) ::close(l.captureFd);
        l.captureFd = -1;
        {
            std::lock_guard<std::mutex> lk(l.lock);
            l.noticesStopping = true;
            l.noticeReady.notify_all();
        }
        l.callbackThread.join();
        l.callbackThreadId = {};
        return false;
    }
    std::lock_guard<std::mutex> lk(l.lock);
    l.state = State::Running;
    return true;
}

bool ensureRunning(Layer& l) {
    {
        std::lock_guard<std::mutex> lk(l.lock);
        if (l.state != State::Stopped) return l.state == State::Running;
    }
    // Shutdown joins the callback thread while holding the life lock, so that thread must not wait
    // for this lock.
    if (onCallbackThread(l)) return false;
    std::lock_guard<std::mutex> life(l.life);
    {
        std::lock_guard<std::mutex> lk(l.lock);
        // Another thread may have started the layer while this one waited for the life lock.
        if (l.state != State::Stopped) return l.state == State::Running;
    }
    return startLocked(l);
}

MMRESULT checkHeader(const WAVEHDR* h, UINT size) {
    if (h == nullptr || size < sizeof(WAVEHDR)) return MMSYSERR_INVALPARAM;
    return MMSYSERR_NOERROR;
}

// The flags lie in the caller's own memory, where the audio lock does not keep the caller from
// reading them, hence the atomic access.
DWORD headerFlags(WAVEHDR* h) { return std::atomic_ref<DWORD>(h->dwFlags).load(); }
void setHeaderFlags(WAVEHDR* h, DWORD flags) { std::atomic_ref<DWORD>(h->dwFlags).store(flags); }

}  // namespace

// ---- calls -------------------------------------------------------------------------------

namespace {
std::atomic<int> deviceCount{1};  // a host control: 0 plays the machine without a device
}  // namespace

UINT waveOutGetNumDevs() { return UINT(deviceCount.load()); }

MMRESULT waveOutGetDevCaps(UINT deviceId, WAVEOUTCAPS* caps, UINT capsSize) {
    if (deviceId != 0 && deviceId != WAVE_MAPPER) return MMSYSERR_BADDEVICEID;
    if (caps == nullptr || capsSize == 0) return MMSYSERR_INVALPARAM;
    WAVEOUTCAPS c{};
    c.wMid = 0xFFFF;
    c.wPid = 0xFFFF;
    c.vDriverVersion = 0x0100;
    const char16_t name[] = u"Wave Out Mixer";
    std::copy(std::begin(name), std::end(name), c.szPname);
    c.dwFormats = 0x0FFF;  // 11, 22 and 44 kHz, mono and stereo, 8 and 16 bits
    c.wChannels = 2;
    c.dwSupport = WAVECAPS_VOLUME | WAVECAPS_LRVOLUME;
    // A caller with a smaller structure gets just the leading bytes that fit.
    std::memcpy(caps, &c, std::min<size_t>(capsSize, sizeof c));
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutOpen(HWAVEOUT* out, UINT deviceId, const WAVEFORMATEX* format, DWORD_PTR callback,
                     DWORD_PTR instance, DWORD flags) {
    if ((deviceId != 0 && deviceId != WAVE_MAPPER) || deviceCount.load() == 0) return MMSYSERR_BADDEVICEID;
    if (format == nullptr) return MMSYSERR_INVALPARAM;
    const DWORD kind = flags & CALLBACK_TYPEMASK;
    if (kind != CALLBACK_NULL && kind != CALLBACK_FUNCTION) return MMSYSERR_NOTSUPPORTED;
    if (!formatPlayable(*format)) return WAVERR_BADFORMAT;
    // A query ends here: it needs no out pointer and does not start the layer.
    if (flags & WAVE_FORMAT_QUERY) return MMSYSERR_NOERROR;
    if (out == nullptr) return MMSYSERR_INVALPARAM;
    *out = nullptr;

    Layer& l = layer();
    if (!ensureRunning(l)) return MMSYSERR_ERROR;
    std::lock_guard<std::mutex> lk(l.lock);
    // A shutdown may have begun between ensureRunning and taking the lock.
    if (l.state != State::Running) return MMSYSERR_ERROR;
    const uint64_t id = l.nextId++;
    std::unique_ptr<Handle> h(new (std::nothrow) Handle(id, *format));
    if (!h) return MMSYSERR_NOMEM;
    if (kind == CALLBACK_FUNCTION) h->callback = reinterpret_cast<LPWAVECALLBACK>(callback);
    h->instance = instance;
    Handle* raw = h.get();
    try {
        l.handles.emplace(id, std::move(h));
        l.mixer.add(raw);
    } catch (const std::bad_alloc&) {
        // Harmless when the insertion itself failed, since erasing an absent id does nothing.
        l.handles.erase(id);
        return MMSYSERR_NOMEM;
    }
    // The callback thread needs the lock held here before it can take the notice, so the caller's
    // handle is written before WOM_OPEN is delivered.
    postLocked(l, *raw, WOM_OPEN, 0);
    *out = raw->handle();
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutClose(HWAVEOUT handle) {
    Layer& l = layer();
    std::unique_lock<std::mutex> lk(l.lock);
    Handle* h = findLocked(l, handle);
    if (h == nullptr) return MMSYSERR_INVALHANDLE;
    if (h->hasQueued()) return WAVERR_STILLPLAYING;
    // Set before the wait drops the lock, so a second close cannot find the handle.
    h->closing = true;
    // Once out of the mixer the voice can retire no more buffers, so WOM_CLOSE is the last message
    // the handle posts.
    l.mixer.remove(h);
    postLocked(l, *h, WOM_CLOSE, 0);
    // Here the running callback may be this handle's own, and inFlight could not reach zero until
    // it returned; the queued notices are run in place instead.
    if (onCallbackThread(l)) deliverQueuedHere(l, lk, h->id);
    else waitLocked(l, lk, [h] { return h->inFlight == 0; });
    // A reset waiting on the handle frees it when it wakes.
    if (h->holds == 0) l.handles.erase(h->id);
    else h->closed = true;
    return MMSYSERR_NOERROR;
}

// Closes without waiting, even with buffers queued. The owner gets WOM_DONE for each returned
// buffer, then WOM_CLOSE, then the release call, after which no callback uses the context.
MMRESULT WinceWaveOutRelease(HWAVEOUT handle, void (*release)(void*), void* context) {
    Layer& l = layer();
    std::lock_guard<std::mutex> lk(l.lock);
    Handle* h = findLocked(l, handle);
    if (h == nullptr) return MMSYSERR_INVALHANDLE;
    std::vector<WAVEHDR*> done;
    h->reset(done);
    for (WAVEHDR* w : done) postLocked(l, *h, WOM_DONE, reinterpret_cast<DWORD_PTR>(w));
    h->closing = true;
    h->released = true;
    h->closed = true;  // a waveOutReset still waiting frees it when it wakes
    l.mixer.remove(h);
    postLocked(l, *h, WOM_CLOSE, 0);
    if (release != nullptr) {
        // Queued directly, not through postLocked, because the release must run even for a handle
        // opened without a callback.
        l.notices.push_back({h->id, &runRelease, h->handle(), 0, reinterpret_cast<DWORD_PTR>(context),
                             reinterpret_cast<DWORD_PTR>(release)});
        ++h->inFlight;
        l.noticeReady.notify_one();
    }
    // With neither a callback nor a release function nothing is pending, so no delivery would come
    // to free the handle.
    if (h->inFlight == 0 && h->holds == 0) l.handles.erase(h->id);
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutPrepareHeader(HWAVEOUT handle, WAVEHDR* header, UINT size) {
    Layer& l = layer();
    std::lock_guard<std::mutex> lk(l.lock);
    if (findLocked(l, handle) == nullptr) return MMSYSERR_INVALHANDLE;
    if (MMRESULT r = checkHeader(header, size)) return r;
    if (header->lpData == nullptr && header->dwBufferLength > 0) return MMSYSERR_INVALPARAM;
    setHeaderFlags(header, headerFlags(header) | WHDR_PREPARED);
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutUnprepareHeader(HWAVEOUT handle, WAVEHDR* header, UINT size) {
    Layer& l = layer();
    std::lock_guard<std::mutex> lk(l.lock);
    if (findLocked(l, handle) == nullptr) return MMSYSERR_INVALHANDLE;
    if (MMRESULT r = checkHeader(header, size)) return r;
    const DWORD flags = headerFlags(header);
    // A header still in the queue must stay prepared until it is done or reset.
    if (flags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
    setHeaderFlags(header, flags & ~WHDR_PREPARED);
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutWrite(HWAVEOUT handle, WAVEHDR* header, UINT size) {
    Layer& l = layer();
    std::lock_guard<std::mutex> lk(l.lock);
    Handle* h = findLocked(l, handle);
    if (h == nullptr) return MMSYSERR_INVALHANDLE;
    if (MMRESULT r = checkHeader(header, size)) return r;
    const DWORD flags = headerFlags(header);
    if (!(flags & WHDR_PREPARED)) return WAVERR_UNPREPARED;
    if (flags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
    try {
        h->write(header);
    } catch (const std::bad_alloc&) {
        // Puts back the flags read before the attempt, so a failed write leaves the header
        // prepared and not queued.
        setHeaderFlags(header, flags);
        return MMSYSERR_NOMEM;
    }
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutReset(HWAVEOUT handle) {
    Layer& l = layer();
    std::unique_lock<std::mutex> lk(l.lock);
    Handle* h = findLocked(l, handle);
    if (h == nullptr) return MMSYSERR_INVALHANDLE;
    std::vector<WAVEHDR*> done;
    h->reset(done);
    for (WAVEHDR* w : done) postLocked(l, *h, WOM_DONE, reinterpret_cast<DWORD_PTR>(w));
    // The buffers come back before the call returns; inside a callback they
    // come right after it.
    if (onCallbackThread(l)) return MMSYSERR_NOERROR;
    // Keeps the Handle alive while the lock is dropped: a close or release finishing meanwhile
    // marks it closed and leaves the erasing to this call.
    ++h->holds;
    waitLocked(l, lk, [h] { return h->inFlight == 0; });
    --h->holds;
    // With several resets waiting, the last to wake frees the handle.
    if (h->closed && h->holds == 0) l.handles.erase(h->id);
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutPause(HWAVEOUT handle) {
    Layer& l = layer();
    std::lock_guard<std::mutex> lk(l.lock);
    Handle* h = findLocked(l, handle);
    if (h == nullptr) return MMSYSERR_INVALHANDLE;
    h->setPaused(true);
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutRestart(HWAVEOUT handle) {
    Layer& l = layer();
    std::lock_guard<std::mutex> lk(l.lock);
    Handle* h = findLocked(l, handle);
    if (h == nullptr) return MMSYSERR_INVALHANDLE;
    h->setPaused(false);
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutGetPosition(HWAVEOUT handle, MMTIME* time, UINT size) {
    Layer& l = layer();
    std::lock_guard<std::mutex> lk(l.lock);
    Handle* h = findLocked(l, handle);
    if (h == nullptr) return MMSYSERR_INVALHANDLE;
    if (time == nullptr || size < sizeof(MMTIME)) return MMSYSERR_INVALPARAM;
    const uint64_t frames = h->playedFrames();
    switch (time->wType) {
    case TIME_MS:
        // Multiplied in 64 bits before dividing: 11025 frames at 22050 Hz are 500 ms. The result
        // is then cut to 32 bits and wraps.
        time->u.ms = DWORD(frames * 1000 / h->format().nSamplesPerSec);
        break;
    case TIME_SAMPLES:
        time->u.sample = DWORD(frames);
        break;
    default:  // formats the device does not keep are answered in bytes
        // Changing wType tells the caller which unit it got. With 4-byte frames, 11025 frames are
        // reported as 44100 bytes.
        time->wType = TIME_BYTES;
        time->u.cb = DWORD(frames * h->frameBytes());
        break;
    }
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutGetVolume(HWAVEOUT handle, DWORD* volume) {
    Layer& l = layer();
    std::lock_guard<std::mutex> lk(l.lock);
    if (volume == nullptr) return MMSYSERR_INVALPARAM;
    if (handle == nullptr) {
        *volume = l.mixer.deviceVolume();
        return MMSYSERR_NOERROR;
    }
    Handle* h = findLocked(l, handle);
    if (h == nullptr) return MMSYSERR_INVALHANDLE;
    *volume = h->volume();
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutSetVolume(HWAVEOUT handle, DWORD volume) {
    Layer& l = layer();
    std::lock_guard<std::mutex> lk(l.lock);
    if (handle == nullptr) {
        l.mixer.setDeviceVolume(volume);
        return MMSYSERR_NOERROR;
    }
    Handle* h = findLocked(l, handle);
    if (h == nullptr) return MMSYSERR_INVALHANDLE;
    h->setVolume(volume);
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutGetPlaybackRate(HWAVEOUT handle, DWORD* rate) {
    Layer& l = layer();
    std::lock_guard<std::mutex> lk(l.lock);
    // The handle is checked first, so a bad one is told apart from the unsupported feature.
    if (findLocked(l, handle) == nullptr) return MMSYSERR_INVALHANDLE;
    return MMSYSERR_NOTSUPPORTED;
}

MMRESULT waveOutSetPlaybackRate(HWAVEOUT handle, DWORD rate) {
    Layer& l = layer();
    std::lock_guard<std::mutex> lk(l.lock);
    if (findLocked(l, handle) == nullptr) return MMSYSERR_INVALHANDLE;
    return MMSYSERR_NOTSUPPORTED;
}

// ---- host controls -------------------------------------------------------------------------

void WinceAudioSetDeviceCount(int count) { deviceCount.store(count > 0 ? 1 : 0); }

bool WinceAudioConfigure(bool headless, const char* captureWavPath) {
    Layer& l = layer();
    if (onCallbackThread(l)) return false;
    std::lock_guard<std::mutex> life(l.life);
    std::lock_guard<std::mutex> lk(l.lock);
    // The settings are read when the layer starts, so they can change only while it is stopped.
    if (l.state != State::Stopped) return false;
    l.headless = headless;
    l.capturePath = captureWavPath != nullptr ? captureWavPath : "";
    return true;
}

bool WinceAudioShutdown() {
    Layer& l = layer();
    // This call joins the callback thread, which cannot join itself.
    if (onCallbackThread(l)) return false;
    std::lock_guard<std::mutex> life(l.life);
    {
        std::lock_guard<std::mutex> lk(l.lock);
        // Under the life lock no start or other shutdown is in progress, so this means the layer
        // is already stopped and there is nothing to do.
        if (l.state != State::Running) return true;
        l.state = State::Stopping;
        // Every open handle returns its buffers and closes; handles that a
        // waveOutClose is already closing are left to it.
        for (auto& [id, h] : l.handles) {
            if (h->closing) continue;
            std::vector<WAVEHDR*> done;
            h->reset(done);
            for (WAVEHDR* w : done) postLocked(l, *h, WOM_DONE, reinterpret_cast<DWORD_PTR>(w));
            h->closing = true;
            l.mixer.remove(h.get());
            postLocked(l, *h, WOM_CLOSE, 0);
        }
    }
    // The sinks take the audio lock, so they stop outside it.
    if (l.device != 0) {
        SDL_CloseAudioDevice(l.device);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        l.device = 0;
    }
    if (l.sinkThread.joinable()) {
        {
            std::lock_guard<std::mutex> lk(l.sinkMutex);
            // Set under sinkMutex, so the sink cannot miss the wake between testing the flag and
            // going to sleep.
            l.sinkStop = true;
        }
        l.sinkWake.notify_all();
        l.sinkThread.join();
    }
    if (l.captureFd >= 0) {
        writeCaptureSizes(l.captureFd, l.captureBytes);
        ::close(l.captureFd);
        l.captureFd = -1;
    }
    {
        std::lock_guard<std::mutex> lk(l.lock);
        // Comes after the sinks have ended, so the mix can queue nothing behind the callback
        // thread's final check.
        l.noticesStopping = true;
        l.noticeReady.notify_all();
    }
    l.callbackThread.join();  // it delivers every notice before it ends
    std::unique_lock<std::mutex> lk(l.lock);
    l.callbackThreadId = {};
    // Closes and resets woken by the last deliveries still use their Handle*; clearing the map
    // earlier would leave them with freed memory.
    l.delivered.wait(lk, [&] { return l.waiters == 0; });
    l.handles.clear();
    l.state = State::Stopped;
    return true;
}
