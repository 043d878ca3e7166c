#pragma once
// The editor's timeline export: one ffmpeg run from the page's argument list and filter graph,
// with progress events and a cancel that reaches exactly the running ffmpeg.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/app_handle.hpp"
#include "core/result.hpp"
#include "platform/process.hpp"

namespace zorv {

inline constexpr std::string_view kFilterPlaceholder = "@FILTER@";

/**
 * The arguments ffmpeg is given: every "@FILTER@" replaced by the script's path, and newer ffmpeg's
 * "-/filter_complex <file>" written as "-filter_complex_script <file>", which this ffmpeg knows.
 */
std::vector<std::string> export_arguments(const std::vector<std::string>& page_args, const std::string& script_path);

/** True when the last argument (the output) names the same file as one of the "-i" inputs. */
bool output_is_an_input(const std::vector<std::string>& args);

/**
 * The fraction done for the value of a progress line "out_time_us=<value>": value / 1e6 / seconds
 * (seconds at least 0.001), held between 0 and 1; none when the value is no number.
 */
std::optional<double> progress_fraction(std::string_view value, double seconds);

/**
 * The sentence a failed ffmpeg run is reported with: the last line of its standard error that says
 * what went wrong (ffmpeg's closing "Conversion failed!" and its "[name @ 0x...]" tags left out), else
 * its exit status; a run ended by a signal says it was terminated.
 */
std::string ffmpeg_failure_text(std::string_view standard_error, const platform::ExitStatus& status);

/**
 * How long ffmpeg's reported time may stand still before the export is ended as stuck: longer than
 * an encoder's look-ahead at 8K on a slow machine, far shorter than a user waits at one percent.
 */
inline constexpr std::chrono::seconds kExportStallLimit{120};

/**
 * Runs the export and answers its output path (the last argument), else the failure text. An
 * ffmpeg whose progress stands still for `stall_limit` is ended, and the export fails saying so.
 */
Result<std::string> editor_export(AppHandle& app, const std::string& filter, const std::vector<std::string>& args,
                                  double seconds, std::chrono::milliseconds stall_limit = kExportStallLimit);

/** Kills the running export's ffmpeg, if any; the export then fails with "Export cancelled.". */
void cancel_editor_export();

}  // namespace zorv
