#include <new>
#include <stdexcept>

#include "launcher/fatal_report.h"
#include "launcher/launcher.h"

extern char** environ;

int main(int argc, char** argv) {
  try {
    vostc::run(argc, argv, environ);
  } catch (const vostc::Failure& failure) {
    vostc::handle_uncaught_exception(failure);
  } catch (const std::bad_alloc&) {
    vostc::handle_uncaught_exception(vostc::Failure::out_of_memory());
  } catch (const std::length_error&) {
    vostc::handle_uncaught_exception(vostc::Failure::out_of_memory());
  }
}
