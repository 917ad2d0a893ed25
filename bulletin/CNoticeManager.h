#pragma once

// The application type that keys the notice managers; the frame passes the type of the
// selected trading account.
enum APPTYPE
{
    APPTYPE_NORMAL = 3,    // normal account
    APPTYPE_CREDIT = 4,    // credit account
    APPTYPE_FUTURES = 5,   // futures account
    APPTYPE_OPTION = 6,    // option account
};

// The notice centre of one application type: its notices, their read flags and the notice
// dialog. One manager per type lives for the rest of the process.
class CNoticeManager
{
public:
    // The one manager of the type, created on first use; never null.
    static CNoticeManager* GetInstance(APPTYPE type);

    // True when every notice of this manager is read (also while there is none).
    bool GetAllRead();
    // Shows the notice dialog modally; returns once it has closed and the read flags are saved.
    void ShowNoticeDlg();

    APPTYPE appType() const { return m_type; }
    int noticeCount() const { return m_noticeCount; }

    CNoticeManager(const CNoticeManager&) = delete;
    CNoticeManager& operator=(const CNoticeManager&) = delete;

private:
    explicit CNoticeManager(APPTYPE type);
    void SaveReadFlags();

    APPTYPE m_type;
    int m_noticeCount = 0;   // notices held; the notice service fills them
};
