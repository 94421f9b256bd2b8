#pragma once
// The filter of every file dialog the program shows, written as pairs
// "Description|pattern;pattern|" ending with "||" (see IPrompt::FileDialog), and
// all of them in one list, so one test checks that each lists its files.

inline constexpr const char* kSettingsFilter = "Sonalis settings files (*.eqs)|*.eqs||";
inline constexpr const char* kBinaryFilter = "Sonalis Binary files (*.bin)|*.bin||";
inline constexpr const char* kImageFileFilter = "Aurivox Software Image File (*.bin)|*.bin||";
inline constexpr const char* kCurveFileFilter = "Text files (*.txt)|*.txt|All files (*.*)|*.*||";
inline constexpr const char* kFilterFileFilter = "Filter text files (*.txt)|*.txt|All files (*.*)|*.*||";
inline constexpr const char* kMeasurementFilter =
    "Measurement Files (*.txt;*.frd;*.csv)|*.txt;*.frd;*.csv|All Files (*.*)|*.*||";
inline constexpr const char* kImpulseFilter =
    "Impulse Responses (*.txt;*.wav)|*.txt;*.wav|All Files (*.*)|*.*||";
inline constexpr const char* kCalibrationFilter =
    "Microphone calibration (*.txt;*.cal;*.frd)|*.txt;*.cal;*.frd|All files (*.*)|*.*||";

inline constexpr const char* kProgramFileFilters[] = {kSettingsFilter,  kBinaryFilter,     kImageFileFilter,
                                                      kCurveFileFilter, kFilterFileFilter, kMeasurementFilter,
                                                      kImpulseFilter,   kCalibrationFilter};
