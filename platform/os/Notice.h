// The one-line notices of a program that goes on regardless ("orb: no
// sound: ..."): on standard error, or where the program has no console to
// say them on (platform/os/Console.h), to whoever takes them instead, such
// as the show's error report.
#pragma once
#include <functional>
#include <string>

// Says "PROGRAM: Text" in one line.
void SayNotice(const std::string& Text);

// Where the notices go while the program has no console; none: they are
// dropped. Text comes without the program's name.
using TNoticeSink = std::function<void(const std::string& Text)>;
void SetNoticeSink(TNoticeSink Sink);
