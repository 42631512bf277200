// Qt's own file dialog as the platform shows it; for platform/ui only.
#pragma once

class QFileDialog;

namespace platform {

// Shows the dialog, modal: French in every column whatever the desktop's language, each column
// wide enough for its heading and what it shows, and no larger than what its screen leaves to
// windows. True when the user chose.
bool ExecFileDialog(QFileDialog& dialog);

}  // namespace platform
