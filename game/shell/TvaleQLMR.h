// TvaleQLMR: the game's MIDlet. Its first startApp builds the canvas and
// starts the game thread; the platform thread calls every operation.
#pragma once

#include <cstdint>

#include "platform/shell/MIDlet.h"

class cGame;

class TvaleQLMR : public javax_microedition_midlet_MIDlet {
public:
    static constexpr uint16_t kClassId = ClassId::TvaleQLMR;
    // The MIDlet constructor, then s_instance = this.
    TvaleQLMR();
    TV_REFERENCE_FIELDS(TvaleQLMR, properties)

    void startApp() override;
    void pauseApp() override;
    void destroyApp(bool unconditional) override;
};

struct TvaleQLMRStatics {
    TvaleQLMR* s_instance;  // the MIDlet
    cGame* s_game;          // the canvas; null until the first startApp
};
extern TvaleQLMRStatics TvaleQLMR_statics;
