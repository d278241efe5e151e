/*
 * Sleeps between polling rounds once a wait outlasts its busy span.
 */
#include "acquisition/wait_pacer.h"

#include <thread>

namespace acquisition {

void WaitPacer::BetweenRounds() {
  if (std::chrono::steady_clock::now() - begin_ >= kBusySpan) std::this_thread::sleep_for(kNap);
}

}  // namespace acquisition
