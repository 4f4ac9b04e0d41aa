// Identifiers of the game's sound effects and music tracks (stored values are fixed).
#pragma once

enum class SoundFXID {
    NONE = 0,
    SOUNDFX_CarHit = 1,
    SOUND_FX_CarEngine = 2,
    SOUND_FX_CarHorn = 3,
    SOUND_FX_FULL_CUSTOMER = 4,
    SOUND_FX_CUSTOMER_JUMP_ON_CAR = 5,
    SOUND_WIN_POPUP = 6,
    SOUND_LOSE_POPUP = 7,
    SOUND_FX_Tunnel_SPAWMCAR = 8,
    SOUND_UI_BUTTON_CLICK = 9,
};

enum class SoundMusicID { NONE = 0, BGM_MainPlay = 1 };

enum class SoundType { SOUND_FX = 0, SOUND_MUSIC = 1 };

const char* SoundFXIDName(SoundFXID id);
const char* SoundMusicIDName(SoundMusicID id);
