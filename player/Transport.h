#pragma once
// Names for the integers the transport's handlers compare with.
#include <QtGlobal>

// The items of the end-of-playback group, by their index.
enum EndOfPlayback : int {
    EndPlayNext = 0, // play the next file of the list
    EndPlaySame = 1, // play the same file again
    EndWait = 2,     // wait for input (stop)
};

// The key codes of the space bar and of Enter, as a key handler receives them.
inline constexpr quint16 SpaceKey = 32;
inline constexpr quint16 EnterKey = 13;
