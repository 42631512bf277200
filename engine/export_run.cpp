#include "engine/export_run.h"

#include <exception>
#include <optional>

#include "shell/app.h"

using namespace platform;
using namespace result_lines;

namespace export_run {

RunState& CurrentRun() {
  static RunState run;
  return run;
}

String CannotCreateMessage(const String& path, const String& reason) {
  return "Impossible de créer le fichier texte \"" + NameAsUtf8(path) + "\" : " + reason;
}

String CannotWriteMessage(const String& path, const String& reason) {
  return "Impossible d'écrire dans le fichier texte \"" + NameAsUtf8(path) + "\" : " + reason +
         ". Le traitement est arrêté ; le fichier garde ce qui a pu y être écrit.";
}

String RunFailedMessage(const String& reason) { return "Le traitement s'est arrêté sur une erreur : " + reason; }

String ResultIsDatabaseMessage(const String& path) {
  return "Désolé, le fichier texte ne peut pas remplacer \"" + NameAsUtf8(path) +
         "\" : c'est une base SQLite ou l'un de ses fichiers, ou bien il ne peut pas être lu pour le vérifier. "
         "Choisissez un autre fichier.";
}

String FinishedMessage(std::int64_t troubledEntries) {
  if (troubledEntries == 0) return kFinished;
  const String count = troubledEntries == 1
                           ? String("1 élément n'a pas pu être lu ou copié : le fichier texte le signale")
                           : Str(troubledEntries) + " éléments n'ont pas pu être lus ou copiés : le fichier texte les signale";
  return String(kFinished) + "\n" + count + " par « " + kUnreadable + " » ou « " + kCopyFailed + " ».";
}

String LeftoverCopiesMessage(const std::vector<LeftoverCopy>& copies) {
  if (copies.empty()) return String();
  constexpr std::size_t kNamed = 5;  // a message box, not a list
  String where;
  for (std::size_t i = 0; i < copies.size() && i < kNamed; ++i)
    where += (i == 0 ? "« " : ", « ") + NameAsUtf8(copies[i].folder) + " » (" + copies[i].reason + ")";
  if (copies.size() > kNamed) where += " et " + Str(copies.size() - kNamed) + " autres";
  if (copies.size() == 1)
    return "\nUne copie temporaire d'une base n'a pas pu être supprimée : " + where + ". Supprimez-la vous-même.";
  return "\n" + Str(copies.size()) + " copies temporaires de bases n'ont pas pu être supprimées : " + where +
         ". Supprimez-les vous-même.";
}

}  // namespace export_run

using namespace export_run;

namespace {

// The folder and the result file that the user chose for a run.
struct Choices {
  Ref<FolderItem> root;
  Ref<FolderItem> resultFile;
};

// Why the result file cannot be taken, or empty. Only a result file directly in the root
// folder is refused: the folder that holds it is its path without the file's name and the
// separator before it. Wherever it stands, a database is never replaced by the text.
String RefusalOf(const Choices& chosen) {
  String resultFolderPath =
      Left(chosen.resultFile->NativePath(), Len(chosen.resultFile->NativePath()) - Len(chosen.resultFile->Name()));
  resultFolderPath = Left(resultFolderPath, Len(resultFolderPath) - 1);
  if (RuntimeStringCompare(chosen.root->NativePath(), resultFolderPath) == 0) return kSameFolder;
  if (MayBeDatabaseFile(chosen.resultFile)) return ResultIsDatabaseMessage(chosen.resultFile->NativePath());
  return String();
}

// The folder and the result file; none once the message that ends the run there is shown: a
// dialog cancelled, or a result file refused.
std::optional<Choices> ChooseFolderAndFile(Window1& window) {
  Choices chosen;
  chosen.root = SelectFolder();
  if (!chosen.root) {
    MsgBox(kFolderCancelled);
    return std::nullopt;
  }
  window.NomDossier()->SetText(NameAsUtf8(chosen.root->Name()));
  chosen.resultFile = GetSaveFolderItem("TEXT", "ExtractDatabase");
  if (!chosen.resultFile) {
    MsgBox(kFileCancelled);
    return std::nullopt;
  }
  const String refusal = RefusalOf(chosen);
  if (!refusal.empty()) {
    MsgBox(refusal);
    return std::nullopt;
  }
  return chosen;
}

// The copy folder when CopieBase is checked, else none: beside the result file, named after it
// and the start moment; made when missing, reused as it stands.
Ref<FolderItem> CopyFolderFor(const Ref<FolderItem>& resultFile, const Ref<Date>& start) {
  if (!ImplicitWindow1()->CopieBase()->Value()) return nullptr;
  Ref<FolderItem> copyFolder =
      GetFolderItem(resultFile->NativePath() + "_" + start->SQLDate() + "_" + Str(start->Hour(), "00") +
                        Str(start->Minute(), "00") + Str(start->Second(), "00"),
                    3);
  if (!copyFolder->Exists()) copyFolder->CreateAsFolder();
  return copyFolder;
}

// The result stream; nil once the user is told why the file cannot be created.
Ref<TextOutputStream> CreateResultStream(const Ref<FolderItem>& resultFile) {
  try {
    return TextOutputStream::Create(resultFile);
  } catch (const IOException& error) {
    MsgBox(CannotCreateMessage(resultFile->NativePath(), error.Message()));
    return nullptr;
  }
}

void WriteHeader(const Ref<TextOutputStream>& output, const Ref<Date>& start, const Ref<FolderItem>& root) {
  output->WriteLine(Converted(CreationLine(start)));
  output->WriteLine(Converted(DescriptionLine()));
  output->WriteLine("");
  output->WriteLine(Converted(CountLine(root->Count())));
}

// The stop flag down, the run's own state set up, the window grown for the walk, the row
// count at zero.
void GetReadyForTheWalk(Window1& window, const RunState& run) {
  App::ArretTraitement = 0;
  CurrentRun() = run;
  ImplicitWindow1()->SetHeight(window.AfficheInfo()->Value() ? kHeightRunningWithPanel : kHeightRunning);
  window.NbRecords()->SetText("0");
}

// The cancel lines when the walk was stopped, then the footer; the file is closed.
void WriteFooter(const Ref<TextOutputStream>& output) {
  Ref<Date> end = New<Date>();
  if (App::ArretTraitement == 1) {
    output->WriteLine("");
    output->WriteLine(Converted(kCancel));
    App::ArretTraitement = 0;
  }
  output->WriteLine(Converted(FooterLine(end)));
  output->Flush();
  output->Close();
}

// What the user is told of the error that stopped the run. Only the result stream raises
// IOException: a failed write names the file. Only inside a catch block.
String StoppedOnErrorMessage(const Ref<FolderItem>& resultFile) {
  const String reason = ReasonOfCurrentException();
  return CurrentExceptionIs<IOException>() ? CannotWriteMessage(resultFile->NativePath(), reason)
                                           : RunFailedMessage(reason);
}

// The closing message of a run that went through; the window keeps its run height while it
// is up.
void SayFinished() {
  MsgBox(FinishedMessage(CurrentRun().troubledEntries) + LeftoverCopiesMessage(TakeLeftoverCopies()));
  CurrentRun() = RunState{};
}

// An error must not leave the run stuck: the file keeps what was written and is closed, the
// stop flag goes down, and the user is told.
void SayStoppedOnError(const Ref<TextOutputStream>& output, const String& message) {
  try {
    output->Close();
  } catch (const std::exception&) {
    // the user is told of the first failure, which is the one that matters
  }
  App::ArretTraitement = 0;
  CurrentRun() = RunState{};
  MsgBox(message + LeftoverCopiesMessage(TakeLeftoverCopies()));
}

// The walk is the window's own, private member: the run is handed it.
using Walk = void (Window1::*)(const Ref<FolderItem>&, const Ref<TextOutputStream>&, const Ref<FolderItem>&);

// How a run ended: before its result file was made, the window as it was; or once it was
// made, after the walk's closing message or the message of the error that stopped it.
enum class RunEnd { Early, WithTheResultFile };

// The run up to the message that ends it, whichever that is.
RunEnd RunUpToItsMessage(Window1& window, Walk walk) {
  const std::optional<Choices> chosen = ChooseFolderAndFile(window);
  if (!chosen) return RunEnd::Early;
  Ref<Date> start = New<Date>();
  const Ref<FolderItem> copyFolder = CopyFolderFor(chosen->resultFile, start);
  // Whatever stopped the copy folder stops every copy: each database will say so.
  const String copyFolderFailure =
      copyFolder && copyFolder->LastErrorCode() != 0 ? copyFolder->LastErrorMessage() : String();
  const Ref<TextOutputStream> output = CreateResultStream(chosen->resultFile);
  if (!output) return RunEnd::Early;
  try {
    WriteHeader(output, start, chosen->root);
    GetReadyForTheWalk(window, RunState{chosen->resultFile, 0, copyFolderFailure});
    (window.*walk)(chosen->root, output, copyFolder);
    WriteFooter(output);
  } catch (...) {
    SayStoppedOnError(output, StoppedOnErrorMessage(chosen->resultFile));
    return RunEnd::WithTheResultFile;
  }
  SayFinished();
  return RunEnd::WithTheResultFile;
}

}  // namespace

void Window1::BtnDemarrer_Action(const Ref<PushButton>& button) {
  button->SetEnabled(false);
  const RunEnd end = RunUpToItsMessage(*this, &Window1::ScanDossier);
  // Every end gives the Start button back after its message, then the window its height at
  // rest once the run may have grown it. An error that leaves the run leaves both as they are.
  button->SetEnabled(true);
  if (end == RunEnd::WithTheResultFile) ImplicitWindow1()->SetHeight(kHeightAtRest);
}
