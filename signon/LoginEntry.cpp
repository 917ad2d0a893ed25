/*
 * Each login runs on a dialog that lives for that one call, so what the getters need later is
 * copied into a mutex-guarded store. Only an accepted dialog replaces the stored values; a mode
 * decided beforehand, a refusal or a cancel leaves those of the earlier login in place.
 */
#include "signon/LoginEntry.h"

#include "platform/panelhub/PanelHub.h"
#include "platform/tradehub/TradeHubLog.h"
#include "signon/KZ_QLoginDialog.h"
#include "signon/LoginModeRefusal.h"
#include <mutex>

namespace {

// What the last successful run leaves for the exports; the password is wiped at unload.
struct KeptResults
{
    std::mutex lock;
    std::vector<std::string> menuAuthority;
    std::string password;

    ~KeptResults() { tradehub::wipe(password.data(), password.size()); }
};

KeptResults& kept()
{
    static KeptResults results;
    return results;
}

void keep(const KZ_QLoginDialog& dialog)
{
    KeptResults& results = kept();
    std::lock_guard<std::mutex> hold(results.lock);
    results.menuAuthority = dialog.menuAuthorities();
    // Wiped before the assignment, which may free or shorten the old buffer with its characters
    // still in it.
    tradehub::wipe(results.password.data(), results.password.size());
    results.password = dialog.password();
}

int runLogin(LoginMode mode, bool startup)
{
    KZ_QLoginDialog dialog;
    dialog.setStartupLogin(startup);
    const int decided = dialog.CheckLoginMode(mode);
    if (decided == 1 || decided == -2)
        return decided;
    if (decided == LOGIN_MODE_REFUSED)
        return 0;
    const int code = dialog.exec();
    // QDialog::Rejected is 0, so a cancel reaches the caller as the same 0 as a refused mode.
    if (code != QDialog::Accepted)
        return code;
    keep(dialog);
    return dialog.loginResult();
}

} // namespace

int DoModalLoginWnd(void* parent, LoginMode mode, bool keepHookStopped)
{
    (void)parent;   // the dialog always runs without a parent
    TZ_RegistWnd_StartOrStopHook(false);
    const int result = runLogin(mode, keepHookStopped);
    if (!keepHookStopped)
        TZ_RegistWnd_StartOrStopHook(true);
    return result;
}

std::vector<std::string> GetMenuAuth()
{
    KeptResults& results = kept();
    // The lock is held until the return value has been copied.
    std::lock_guard<std::mutex> hold(results.lock);
    return results.menuAuthority;
}

std::string GetMgrPassword()
{
    KeptResults& results = kept();
    std::lock_guard<std::mutex> hold(results.lock);
    return results.password;
}
