/*
 * Builds the form from the embedded design and connects it to the kit, dialog and services that
 * the test holds. A form that cannot be built, or a picker button that refuses the click, throws.
 */
#include "tests/road/RoadForm.h"

#include <stdexcept>
#include <string>

namespace pendrok::road {

RoadForm::RoadForm(const ProgramDirectory& programDirectory, Text keystorePassword)
    : form_(kit_, dialog_, roadServices(programDirectory, shell_, std::move(keystorePassword))) {
  form_.setActivityIndicator(&kit_);  // as the window does
  std::string error;
  if (!form_.run(ui::UiKit::CreateBinEx(ui::embeddedDesignData()), &error)) {
    throw std::runtime_error("the form cannot be built: " + error);
  }
}

void RoadForm::pick(TextView pickerButton, const Text& path) {
  // Queued before the click: a dialog that finds no answer waiting counts as cancelled.
  dialog_.queue(path);
  if (!press(pickerButton)) throw std::runtime_error("a picker button did not take the click");
}

void RoadForm::cancelPick(TextView pickerButton) {
  if (!press(pickerButton)) throw std::runtime_error("a picker button did not take the click");
}

}  // namespace pendrok::road
