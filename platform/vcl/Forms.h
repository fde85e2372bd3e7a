// Forms and the application object.
#pragma once
#include <exception>
#include <string>
#include <vector>

#include "platform/vcl/Classes.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/MessageLoop.h"

class TBackend;

enum TFormBorderStyle { bsNone, bsSingle, bsSizeable };
enum TBorderIcon { biSystemMenu = 1, biMinimize = 2, biMaximize = 4 };
enum TPosition { poDesigned, poScreenCenter };

// A top-level window. The properties are the form's designed description;
// the window is made from them when the application creates the form.
class TForm : public TComponent {
 public:
  explicit TForm(TComponent* AOwner);

  TFormBorderStyle BorderStyle = bsSizeable;
  int BorderIcons = biSystemMenu | biMinimize | biMaximize;
  TPosition Position = poDesigned;
  int Left = 0, Top = 0;
  int Width = 0, Height = 0;  // the whole window; the client area here
  std::string Caption;
  TColor Color = clBtnFace;
  bool OldCreateOrder = false;
  TNotifyEvent OnCreate, OnDestroy;

  // This layer draws no frame inside the window, so the client area is the
  // whole window.
  int ClientWidth() const { return Width; }
  int ClientHeight() const { return Height; }
  void SetClientSize(int w, int h) { Width = w; Height = h; }

  // Closing the main form ends the application's message loop.
  void Close();

  // Construction complete: runs OnCreate; an error in it is reported and
  // creation goes on.
  void AfterConstruction();
  // Start of destruction: hides the window, then runs OnDestroy, reporting
  // any error.
  void BeforeDestruction();

  // Paints the window now from the image control's picture over Color.
  void PaintNow(TBitmap* Picture);

 private:
  friend class TApplication;
  bool hasWindow_ = false;
};

// The program's application object: creates the forms, runs the message
// loop, reports errors and destroys the forms at the orderly exit.
class TApplication : public TComponent {
 public:
  // Pace: how the show's own run of message polls is paced.
  explicit TApplication(TBackend& backend, const TPollPace& Pace = {});
  ~TApplication() override;

  std::string Title;
  TForm* MainForm = nullptr;

  void Initialize() {}

  // Creates a form of class T, sets Reference before OnCreate runs, and
  // makes the first form created the main form with its window.
  template <class T>
  void CreateForm(T*& Reference) {
    T* form = new T(this);
    Reference = form;
    forms_.push_back(form);
    form->AfterConstruction();
    if (MainForm == nullptr) {
      MainForm = form;
      CreateMainWindow();
    }
  }

  // Shows the main form, then dispatches messages until Terminate.
  void Run();
  void Terminate() { terminated_ = true; }
  bool Terminated() const { return terminated_; }

  // The standard error report: a modal box with the error's text and the
  // application's title.
  void ShowException(const std::exception& E);

  // Calls a timer's handler once; an error in it goes to the error report
  // and the timer goes on. The orderly exit passes through.
  void DispatchTimer(TTimer& Timer);

  TBackend& Backend() { return backend_; }
  TMessageLoop& MessageLoop() { return loop_; }
  const std::vector<TTimer*>& Timers() const { return timers_; }
  void AddTimer(TTimer* t) { timers_.push_back(t); }
  void RemoveTimer(TTimer* t);

 private:
  void CreateMainWindow();

  TBackend& backend_;
  TMessageLoop loop_;
  bool terminated_ = false;
  std::vector<TForm*> forms_;
  std::vector<TTimer*> timers_;
};

extern TApplication* Application;
