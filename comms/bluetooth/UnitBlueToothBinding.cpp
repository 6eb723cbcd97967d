/*
 * Loads a stack's library, checks its entry points and runs a thread that calls the stack's poll
 * function until shut-down. Bind comes first, StartPoll then hands over the two callbacks, and
 * Unbind ends the thread before it releases the library. The poll function reports the radio
 * through SetRadio, and Available combines that with the loaded flag. This state belongs to one
 * binding; only the library folder is shared by the whole program.
 */
#include "comms/bluetooth/UnitBlueToothBinding.h"
#include "platform/UnitLogPlatform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace UnitBlueToothBindingImpl {

std::mutex FolderLock;
QString Folder;

} // namespace UnitBlueToothBindingImpl

void SetBlueToothLibraryFolder(const QString &folder)
{
    std::lock_guard<std::mutex> lock(UnitBlueToothBindingImpl::FolderLock);
    UnitBlueToothBindingImpl::Folder = folder;
}

QString BlueToothLibraryFolder()
{
    std::lock_guard<std::mutex> lock(UnitBlueToothBindingImpl::FolderLock);
    return UnitBlueToothBindingImpl::Folder;
}

TThreadBlueToothPoll::~TThreadBlueToothPoll()
{
    // Has to happen here and not in the base class: Execute uses FTimings and FBinding, which are
    // gone once this destructor ends.
    TerminateAndWait();
}

void TThreadBlueToothPoll::Execute()
{
    while (!Terminated()) {
        if (FBinding.FPoll)
            FBinding.FPoll();
        SleepUnlessTerminated(FTimings.RadioPollMs);
    }
    // Runs on the poll thread while the library is still bound, since Unbind waits for the thread
    // before releasing it.
    if (FBinding.FFinish)
        FBinding.FFinish();
}

TBlueToothBinding::~TBlueToothBinding()
{
    Unbind();
}

bool TBlueToothBinding::LoadLibraryFile(TDynamicLibrary &library, const QString &file)
{
    // A folder that is set is the only place searched; a relative one makes the load fail.
    const QString folder = BlueToothLibraryFolder();
    if (!folder.isEmpty())
        return QDir::isAbsolutePath(folder) && library.Load(QDir(folder).absoluteFilePath(file));
    // The program's own folder (absolute), then the system's search.
    if (QCoreApplication::instance()) {
        const QString own = QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(file);
        if (QFileInfo::exists(own) && library.Load(own))
            return true;
    }
    return library.Load(file);
}

bool TBlueToothBinding::Bind(const QString &file, const QStringList &required, const QStringList &optional)
{
    std::lock_guard<std::recursive_mutex> lock(FFlagsLock);
    FLoaded = false;
    FRadio = false;
    if (!LoadLibraryFile(FLibrary, file))
        return false;
    for (const QString &name : required) {
        if (!FLibrary.Symbol(name.toLatin1().constData())) {
            if (FirstReport(QStringLiteral("Bluetooth entry point ") + FLibrary.LoadedPath() + u' ' + name))
                qCWarning(lcPlatform) << "Bluetooth library" << FLibrary.LoadedPath() << "not used: no" << name;
            FLibrary.Release();
            return false;
        }
    }
    Q_UNUSED(optional); // looked up by name when used; may be missing
    FLoaded = true;
    return true;
}

void *TBlueToothBinding::EntryPoint(const char *name) const
{
    return FLibrary.Symbol(name);
}

bool TBlueToothBinding::Loaded() const
{
    std::lock_guard<std::recursive_mutex> lock(FFlagsLock);
    return FLoaded;
}

bool TBlueToothBinding::Radio() const
{
    std::lock_guard<std::recursive_mutex> lock(FFlagsLock);
    return FRadio;
}

void TBlueToothBinding::SetLoaded(bool value)
{
    std::lock_guard<std::recursive_mutex> lock(FFlagsLock);
    FLoaded = value;
}

void TBlueToothBinding::SetRadio(bool value)
{
    std::lock_guard<std::recursive_mutex> lock(FFlagsLock);
    FRadio = value;
}

bool TBlueToothBinding::Available() const
{
    std::lock_guard<std::recursive_mutex> lock(FFlagsLock);
    return FLoaded && FRadio;
}

void TBlueToothBinding::StartPoll(const TBlueToothTimings &timings, std::function<void()> poll,
                                  std::function<void()> finish)
{
    // While a thread exists, a second call is ignored together with its callbacks.
    if (FThread)
        return;
    // Stored before the thread starts, because Execute reads them without a lock.
    FPoll = std::move(poll);
    FFinish = std::move(finish);
    FThread = std::make_unique<TThreadBlueToothPoll>(*this, timings);
    FThread->SetPriority(tpLowest);
    FThread->Start();
}

void TBlueToothBinding::StopPoll()
{
    if (FThread) {
        FThread->Terminate();
        FThread->WaitFor();
        FThread.reset();
    }
    FPoll = nullptr;
    FFinish = nullptr;
}

void TBlueToothBinding::Unbind()
{
    // Comes before the flags lock is taken: the poll thread needs that lock for SetRadio, so
    // waiting for the thread while holding it could deadlock.
    StopPoll();
    std::lock_guard<std::recursive_mutex> lock(FFlagsLock);
    FLibrary.Release();
    FLoaded = false;
    FRadio = false;
}
