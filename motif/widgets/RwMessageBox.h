// Modal message boxes: errors, warnings, information and questions with two,
// three or four answers. Each function shows its box over the parent, waits
// in a nested event loop until it is answered, destroys it and returns.
// Messages are wrapped at the given number of columns (tab stops every 8).
#ifndef RW_MESSAGE_BOX_H
#define RW_MESSAGE_BOX_H

#include <Xm/Xm.h>

// The answer of one box. Every call keeps its own, so that a box opened
// (from a timer, say) while another waits cannot answer the outer one.
struct RwMessageBoxState {
    int answer = 0;         // 0 while waiting; set by the box's callbacks
    int closeAnswer = 1;    // what the window manager's close answers
    Widget showAgainToggle = nullptr;
    Widget shell = nullptr;  // where the close callback is registered
};

typedef Widget (*RwMessageBoxCreator)(Widget parent, String name, ArgList args, Cardinal count);

Widget RwCreateMessageBox(RwMessageBoxCreator creator, Widget parent, const char* name,
                          const char* title, const char* message, const char* okLabel,
                          bool withShowAgain, int columns, RwMessageBoxState* state);
// thirdLabel may be null: then the box has two buttons.
Widget RwCreateQuestionBox(Widget parent, const char* message, const char* okLabel,
                           const char* cancelLabel, const char* thirdLabel, int columns,
                           RwMessageBoxState* state);
void RwDestroyMessageBox(Widget box, RwMessageBoxState* state);

void RwShowError(Widget parent, const char* message);
void RwShowErrorBox(Widget parent, const char* message, const char* okLabel, int columns);
void RwShowInformation(Widget parent, const char* message, const char* okLabel, int columns);
// With showAgain, the box offers "Show This Message Again" (set at first)
// and stores its state there.
void RwShowWarning(Widget parent, const char* message, const char* okLabel, bool* showAgain,
                   int columns);
// Nothing when showAgain is given and false.
void RwShowWarningIfWanted(Widget parent, const char* message, const char* okLabel,
                           bool* showAgain, int columns);
void RwShowWarningOk(Widget parent, const char* message, bool* showAgain);

// 1 OK, 0 Cancel or the window's close, -1 when the wait ended unanswered.
int RwQuestion(Widget parent, const char* message, const char* okLabel, const char* cancelLabel,
               int columns);
// 1 OK, 0 Cancel, 2 the third button, the window's close or no answer.
int RwQuestion3(Widget parent, const char* message, const char* okLabel,
                const char* cancelLabel, const char* thirdLabel, int columns);
// As RwQuestion3, and 3 for the extra button "noToAllBtn".
int RwQuestion4(Widget parent, const char* message, const char* okLabel, const char* extraLabel,
                const char* cancelLabel, const char* thirdLabel, int columns);
int RwQuestionWithToggle(Widget parent, const char* message, const char* toggleLabel,
                         bool* toggleState, const char* okLabel, const char* cancelLabel);
int RwQuestion3WithToggle(Widget parent, const char* message, const char* toggleLabel,
                          bool* toggleState, const char* okLabel, const char* cancelLabel,
                          const char* thirdLabel);

int RwAskYesNo(Widget parent, const char* message);        // 1 Yes, 0 No, -1 none
int RwAskYesNoCancel(Widget parent, const char* message);  // 1 Yes, 0 No, 2 Cancel
// 1 Yes, 0 No, 2 Cancel, 3 No To All.
int RwAskYesNoToAll(Widget parent, const char* message);

#endif
