// tarvik-lingua: a JSON-lines service for its host application. Commands arrive on standard input,
// one object per line; replies leave on standard output, one object per line. The service ends
// when its standard input ends.
#include <cstdlib>
#include <thread>
#include <unistd.h>

#include "tarvik-lingua/linux_apertium.h"
#include "tarvik-lingua/linux_files.h"
#include "tarvik-lingua/linux_language.h"
#include "tarvik-lingua/linux_vision.h"
#include "tarvik-lingua/linux_x11.h"
#include "tarvik-lingua/main_loop.h"
#include "tarvik-lingua/process.h"
#include "tarvik-lingua/reply.h"
#include "tarvik-lingua/service.h"

int main(int /*argc*/, char** argv) {
  using namespace lingua;
  // The recogniser's OpenMP workers spin on every core while they wait, which starves the 30-Hz key
  // watch and the translation engine for no gain: jobs run one at a time anyway. The thread limit
  // is read only when the runtime loads, so it is set here and the program starts itself again.
  if (std::getenv("OMP_THREAD_LIMIT") == nullptr && ::setenv("OMP_THREAD_LIMIT", "1", 1) == 0) {
    ::execv("/proc/self/exe", argv);  // on failure: go on with the runtime's defaults
  }
  // A host that closes our standard output must not kill the service with SIGPIPE.
  ignore_sigpipe();

  // Everything lives until the process ends through the reader's exit; the loop never returns.
  static ReplyChannel out = ReplyChannel::to_fd(1);
  static SteadyClock clock;
  static X11Desktop desktop;
  static LeptonicaImageLoader images;
  static TesseractRecognizer recognizer;
  static PosixFileRemover files;
  static Cld2LanguageGuesser guesser;
  static ApertiumService translation;
  static MainLoop loop(clock);
  static SerialQueue work;
  static Service service(
      Platform{clock, desktop, desktop, images, recognizer, files, guesser, translation}, out, loop,
      work);

  std::thread([] {
    service.read_commands(0);
    out.end_process();
  }).detach();
  service.start();
  loop.run_forever();
}
