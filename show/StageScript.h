// The sixteen-stage script, run each time the blend weight reaches an end.
#pragma once

class TImage;

// Counts the stage and runs its block: new shapes into the slots that carry
// no weight, spins, tint and cross-links for stages 1 to 15; the closing
// picture, the message drain and the orderly exit at stage 16, which does
// not return.
void NextStage();

// The last stage of the show.
constexpr int kStageCount = 16;

// The closing picture the last stage loads, by relative name.
constexpr const char* kEndPictureFile = "end.bmp";

// The image control of the show's form, into which the last stage loads the
// closing picture. The form sets it when it makes its controls: the script
// reaches the form through this alone, never through the form's unit.
extern TImage* ClosingImage;

// Polls of the message queue while the closing picture is shown: a fixed
// count, which the platform paces so that the picture stays up
// kClosingPictureSeconds on every machine.
constexpr int kClosingDrainPolls = 900001;
constexpr double kClosingPictureSeconds = 4;
