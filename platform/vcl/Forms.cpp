/*
 * Runs the life of forms and their application. CreateForm registers each form and gives the first
 * one the window, Run shows it and enters the message loop, and the destructor takes the forms
 * down again. Painting and error reports go through the backend, and errors thrown by form and
 * timer handlers end in ShowException.
 */
#include "platform/vcl/Forms.h"

#include <algorithm>

#include "platform/vcl/Backend.h"
#include "platform/vcl/System.h"
#include "platform/os/ProgramName.h"

TApplication* Application = nullptr;

TForm::TForm(TComponent* AOwner) : TComponent(AOwner) {}

void TForm::Close() {
  // Closing a form other than the main one has no effect.
  if (Application != nullptr && Application->MainForm == this)
    Application->Terminate();
}

void TForm::AfterConstruction() {
  if (!OnCreate) return;
  try {
    OnCreate(this);
  } catch (const std::exception& e) {
    if (Application != nullptr) Application->ShowException(e);
  }
}

void TForm::BeforeDestruction() {
  if (hasWindow_ && Application != nullptr) Application->Backend().HideWindow();
  if (!OnDestroy) return;
  try {
    OnDestroy(this);
  } catch (const std::exception& e) {
    if (Application != nullptr) Application->ShowException(e);
  }
}

void TForm::PaintNow(TBitmap* Picture) {
  // Until CreateMainWindow has run, a paint does nothing, so a Refresh from the main form's
  // OnCreate is harmless.
  if (hasWindow_ && Application != nullptr)
    Application->Backend().PaintWindow(Picture, Color);
}

TApplication::TApplication(TBackend& backend, const TPollPace& Pace)
    : TComponent(nullptr), Title(ProgramName()), backend_(backend), loop_(backend, Pace) {}

TApplication::~TApplication() {
  // Forms go first, the last created first, each told before it goes.
  while (!forms_.empty()) {
    TForm* form = forms_.back();
    forms_.pop_back();
    form->BeforeDestruction();
    // The flag is read before the delete frees it, and the window goes after the form, whose
    // destruction may still need the window's memory.
    const bool hadWindow = form->hasWindow_;
    delete form;
    if (hadWindow) backend_.DestroyWindow();
  }
  MainForm = nullptr;
}

void TApplication::CreateMainWindow() {
  // CreateForm calls this after OnCreate, so a size, caption or colour set by that handler reaches
  // the window. Later changes to these properties are not carried over here.
  TWindowDesc desc;
  desc.Caption = MainForm->Caption;
  desc.Left = MainForm->Left;
  desc.Top = MainForm->Top;
  desc.Width = MainForm->ClientWidth();
  desc.Height = MainForm->ClientHeight();
  desc.Borderless = MainForm->BorderStyle == bsNone;
  desc.ScreenCenter = MainForm->Position == poScreenCenter;
  desc.Color = MainForm->Color;
  backend_.CreateWindow(desc);
  MainForm->hasWindow_ = true;
}

void TApplication::Run() {
  if (MainForm == nullptr) return;
  backend_.ShowWindow();
  // A first paint without a picture shows the plain form colour before any timer ticks.
  MainForm->PaintNow(nullptr);
  loop_.Run(*this);
}

void TApplication::ShowException(const std::exception& E) {
  backend_.ShowErrorReport(Title, E.what());
}

void TApplication::DispatchTimer(TTimer& Timer) {
  if (!Timer.Armed()) return;
  try {
    Timer.OnTimer(&Timer);
  } catch (const std::bad_alloc&) {
    // std::bad_alloc derives from std::exception, so its handler must stand before the general
    // one.
    ShowException(EOutOfResources("Out of memory"));
  } catch (const std::exception& e) {
    ShowException(e);
  }
}

void TApplication::RemoveTimer(TTimer* t) {
  timers_.erase(std::remove(timers_.begin(), timers_.end(), t), timers_.end());
}
