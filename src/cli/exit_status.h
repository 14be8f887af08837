#pragma once
// The exit statuses of transformacja-cli, for the program and for the scripts and tests
// that run it.

namespace transformacja {

// The run ended with the result message; also --help and --version.
inline constexpr int ExitConverted = 0;
// The run ended with any other message of the profile.
inline constexpr int ExitRefused = 1;
// A file failure: the error box text went to standard error.
inline constexpr int ExitFileFailure = 2;
// A conversion stopped by SIGINT or SIGTERM (Ctrl+C, Ctrl+Break on Windows: SIGINT) is
// this plus the signal's number, 130 or 143, as a shell gives for a program it ended.
inline constexpr int ExitStoppedBase = 128;
// Wrong arguments or a bad TRANSFORMACJA_THREADS (sysexits' EX_USAGE).
inline constexpr int ExitUsage = 64;
// An unexpected internal failure (sysexits' EX_SOFTWARE).
inline constexpr int ExitInternal = 70;

// sprawdz, the control-file check: both files sound; a finding needs a look; a file
// missing, unreadable or unusable, or the map not written. Wrong arguments: ExitUsage.
inline constexpr int ExitCheckSound = 0;
inline constexpr int ExitCheckNeedsLook = 1;
inline constexpr int ExitCheckRefused = 2;

}  // namespace transformacja
