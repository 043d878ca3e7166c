#pragma once
// One video from the LTX API: submit once, record the job, poll it, fetch and check the clip.
#include <chrono>

#include "cloud/ltx_video_job.hpp"
#include "commands/call.hpp"
#include "core/result.hpp"
#include "shell/app_state.hpp"

namespace zorv::cloud {

inline constexpr int kMaxStatusPolls = 180;

/** Runs the whole job and answers the saved clip's OutputItem, or the text of the first failure. */
Result<Json> generate_cloud_video(AppState& state, const VideoJob& job);

namespace testing {
/** The pause before each status request (5 s); tests shorten it so the poll bound runs in moments. */
void set_poll_interval(std::chrono::milliseconds interval);
/** How every pause is taken (a sleep; nullptr puts that back): tests record the lengths instead. */
using Pause = void (*)(std::chrono::milliseconds);
void set_pause(Pause pause);
}  // namespace testing

}  // namespace zorv::cloud
