/*
 * Keeps a set of lattice parameters, the texts of their fields and a client in step. Values travel
 * both ways through Impl::visitField, which hands the member behind a field id to a visitor: one
 * visitor turns values into texts, the other turns a confirmed text into a value. An accepted
 * text, a toggle of the box and a successful import end in notifyClient, which refreshes the
 * enabled flag before it calls the client. Import and export share lastPath, which a successful
 * read or write sets and which decides the directory and file offered next time.
 */
#include "viewer/VisibilityLatticeWindow.h"

#include <cfloat>
#include <locale>
#include <sstream>

#include "base/RtAppDirs.h"
#include "base/RtFile.h"
#include "base/RtStrMatcher.h"
#include "viewer/RtTextValidator.h"

namespace {

// Indexed by field id, so the order has to follow the Field enum. A new field needs its enum
// entry, its label here and its case in visitField.
const char* const kLabels[VisibilityLatticeWindow::FieldCount] = {
    "Min X", "Max X", "Divs X", "Min Y", "Max Y", "Divs Y", "Min Z",
    "Max Z", "Divs Z", "Point Size", "Min Distance", "Max Distance", "Min Visibility",
};

const char* const kPattern = "*.vls";
const char* const kPresetName = "visibility_lattice.vls";

}  // namespace

// The field walks: one visitor call with the field's member and its id.
struct VisibilityLatticeWindow::Impl {
    // Calls v (field, member) for the member of that field.
    template <class Visitor>
    static void visitField(VisibilityLatticeSettings& s, int field, Visitor& v)
    {
        // The member's type, float or int32_t, picks the visitor's overload, so no case names a
        // type. An id without a case calls nothing.
        switch (field) {
        case MinX: v(field, s.minX); break;
        case MaxX: v(field, s.maxX); break;
        case DivsX: v(field, s.divsX); break;
        case MinY: v(field, s.minY); break;
        case MaxY: v(field, s.maxY); break;
        case DivsY: v(field, s.divsY); break;
        case MinZ: v(field, s.minZ); break;
        case MaxZ: v(field, s.maxZ); break;
        case DivsZ: v(field, s.divsZ); break;
        case PointSize: v(field, s.pointSize); break;
        case MinDistance: v(field, s.minDistance); break;
        case MaxDistance: v(field, s.maxDistance); break;
        case MinVisibility: v(field, s.minVisibility); break;
        default: break;
        }
    }

    // Reports a refused text on the window, for the field it belongs to.
    class TextValidator : public RtTextValidator {
    public:
        // fieldLabel gives null for an id that is no field; handleTextActivated turns such ids
        // away before it makes a validator.
        TextValidator(VisibilityLatticeWindow& w, int f)
            : RtTextValidator(VisibilityLatticeWindow::fieldLabel(f)), window(w), field(f)
        {
        }
        void reportError(const RtStr& message) override { window.showFieldError(field, message); }

        VisibilityLatticeWindow& window;
        int field;
    };

    // Writes a value into its field.
    struct SetTextVisitor {
        void operator()(int field, float value)
        {
            // A stream's default notation: 6 significant digits, no
            // trailing zeros.
            std::ostringstream os;
            // The classic locale keeps the decimal point a '.' whatever locale the program has
            // set: 2.5 does not turn into "2,5".
            os.imbue(std::locale::classic());
            os << value;
            window.setFieldText(field, RtStr(os.str().c_str()));
        }
        void operator()(int field, int32_t value)
        {
            RtStr text;
            text.format("%d", int(value));
            window.setFieldText(field, text);
        }

        VisibilityLatticeWindow& window;
    };

    // Validates a field's text and stores the value on success.
    struct HandleTextActivatedVisitor {
        void operator()(int field, float& member)
        {
            // -FLT_MAX is the lowest float, so coordinates and distances may be negative here;
            // FLT_MIN would be the smallest positive normal value. A point size has to be at least
            // 0.01, which keeps 0 out.
            const float min = field == PointSize ? 0.01f : -FLT_MAX;
            float value = 0.0f;
            if (validator.validateFloat(text, &value, min, FLT_MAX)) {
                member = value;
                changed = true;
            }
        }
        void operator()(int field, int32_t& member)
        {
            // Two kinds of integer share this overload: the visibility runs from 1 to 100,
            // divisions from 2 to VisibilityLatticeMaxDivisions. When the text is refused the
            // member keeps its old value and changed stays false.
            const bool visibility = field == MinVisibility;
            const int min = visibility ? 1 : 2;
            const int max = visibility ? 100 : int(VisibilityLatticeMaxDivisions);
            int value = 0;
            if (validator.validateInt(text, &value, min, max)) {
                member = value;
                changed = true;
            }
        }

        RtStr text;
        TextValidator& validator;
        bool changed;
    };
};

VisibilityLatticeWindow::VisibilityLatticeWindow() : enabled(false), client(nullptr) {}

VisibilityLatticeWindow::~VisibilityLatticeWindow() = default;

const char* VisibilityLatticeWindow::fieldLabel(int field)
{
    return field >= 0 && field < FieldCount ? kLabels[field] : nullptr;
}

void VisibilityLatticeWindow::writeFields()
{
    Impl::SetTextVisitor visitor{*this};
    for (int field = 0; field < FieldCount; ++field)
        Impl::visitField(settings, field, visitor);
}

void VisibilityLatticeWindow::open()
{
    writeFields();
    show();
}

void VisibilityLatticeWindow::setSettings(const VisibilityLatticeSettings& s)
{
    settings = s;
    writeFields();
}

void VisibilityLatticeWindow::notifyClient()
{
    if (!client)
        return;
    // Read from the box before the call, so that a client looking at enabled inside latticeChanged
    // finds the current state.
    enabled = isEnabledChecked();
    client->latticeChanged();
}

void VisibilityLatticeWindow::enabledToggled()
{
    notifyClient();
}

void VisibilityLatticeWindow::handleTextActivated(int field)
{
    if (!fieldLabel(field))
        return;
    RtStr text = fieldText(field);
    if (text.isNull())
        text = "";
    Impl::TextValidator validator(*this, field);
    Impl::HandleTextActivatedVisitor visitor{text, validator, false};
    Impl::visitField(settings, field, visitor);
    // changed tells that the text was accepted, not that the value differs: confirming the same
    // number again also notifies.
    if (visitor.changed)
        notifyClient();
}

RtStr VisibilityLatticeWindow::fileDirectory()
{
    if (lastPath.isNull())
        return VisibilityLatticeDefaultDirectory(client ? client->calibrationPath() : RtStr(),
                                                 RtAppVolumeDir());
    return RtDirName(lastPath);
}

void VisibilityLatticeWindow::importSettings()
{
    const RtStr directory = fileDirectory();
    RtStr preset = lastPath.isNull() ? RtJoinPath(directory, kPresetName) : lastPath;
    // An import needs a file that exists, so a missing preset goes to the dialog as a null path.
    // Export skips this test because its file may be new.
    if (!RtFileExists(preset))
        preset = RtStr();
    runFileDialog("Import Visibility Lattice Settings", directory, kPattern, preset, false, this,
                  &importCallback);
}

void VisibilityLatticeWindow::exportSettings()
{
    const RtStr directory = fileDirectory();
    const RtStr preset = lastPath.isNull() ? RtJoinPath(directory, kPresetName) : lastPath;
    runFileDialog("Export Visibility Lattice Settings", directory, kPattern, preset, true, this,
                  &exportCallback);
}

void VisibilityLatticeWindow::importCallback(void* clientData, const RtStr& path, RtStatus* status)
{
    VisibilityLatticeWindow& window = *static_cast<VisibilityLatticeWindow*>(clientData);
    const RtNullable<VisibilityLatticeSettings> read = ReadVisibilityLatticeSettingsFile(path, status);
    // A failed read leaves lastPath, the settings and the fields untouched.
    if (!read)
        return;
    window.lastPath = path;
    window.setSettings(*read);
    window.notifyClient();
}

void VisibilityLatticeWindow::exportCallback(void* clientData, const RtStr& path, RtStatus* status)
{
    VisibilityLatticeWindow& window = *static_cast<VisibilityLatticeWindow*>(clientData);
    WriteVisibilityLatticeSettingsFile(window.settings, path, status);
    // With a null status the errors are looked up on RtGlobalStatus. A failed write returns before
    // lastPath changes, so the next dialog still starts from the last file that worked.
    if ((status ? status : &RtGlobalStatus)->newestIsError())
        return;
    window.lastPath = path;
}

RtStr VisibilityLatticeDefaultDirectory(const RtStr& calibrationPath, const RtStr& base)
{
    if (calibrationPath.isNull())
        return base;
    RtStr stem, extension;
    RtSplitPath(calibrationPath, nullptr, &stem, &extension);
    if (stem.isNull() || extension != "cal")
        return base;
    static RtStrMatcher volumeName;
    // [^_]*$ lets more characters follow the four digits but no further '_', so the last '_' of a
    // matching stem is the one before those digits. The cut below relies on that.
    if (!volumeName.isValid())
        volumeName.setPattern("^cal_.*_[a-z][a-z][a-z][0-9][0-9]_[0-9][0-9][0-9][0-9][^_]*$", false,
                              false);
    if (!volumeName.matches(stem.c_str()))
        return base;
    // cal_<volume>_<abc><nn>_<nnnn>...: drop the last two parts and "cal_".
    const RtStr head = stem.left(stem.lastIndexOf('_'));
    // For cal_big_stage_abc12_0042 head is cal_big_stage_abc12 with its last '_' at 13, so mid(4,
    // 9) gives big_stage. A volume may therefore hold '_' itself.
    return RtJoinPath(base, head.mid(4, head.lastIndexOf('_') - 4));
}
