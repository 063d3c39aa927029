// The main window's run from its creation to its shutdown: the command line it was given,
// the output opened ahead of it (when the program entry started one), and whether its
// first show and its shutdown have happened. The start-up (startup.cpp) reads and marks
// them; the refresh tick runs only between the two marks.
#pragma once

#include <QStringList>

namespace tavro::player {

class OutputOpening;

class Session {
 public:
  explicit Session(QStringList commandLine) : commandLine_(std::move(commandLine)) {}

  // The command-line parameters 1..N.
  const QStringList& commandLine() const { return commandLine_; }

  // The output opened ahead, which the first show takes instead of opening the output
  // itself; nullptr when there is none.
  OutputOpening* outputOpening() const { return outputOpening_; }
  void setOutputOpening(OutputOpening* opening) { outputOpening_ = opening; }

  // True the first time only: the first show begins.
  bool beginFirstShow() {
    if (firstShown_) return false;
    firstShown_ = true;
    return true;
  }
  bool firstShown() const { return firstShown_; }

  // True the first time only: the shutdown begins.
  bool beginShutdown() {
    if (closed_) return false;
    closed_ = true;
    return true;
  }
  bool closed() const { return closed_; }

 private:
  QStringList commandLine_;
  OutputOpening* outputOpening_ = nullptr;
  bool firstShown_ = false;
  bool closed_ = false;
};

}  // namespace tavro::player
