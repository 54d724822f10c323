-- The structure of the project database and of its queue database.
--
-- The build turns this file into the template database "Quarrimondel_Default.db3"; the structure sync
-- (`UpdateDB`) copies every table, column and index of the template into both files: the main file
-- holds the rows of Projects, URLs, UrlBan, ParamDrop, ParamRemove and DbInfo, the queue file those of
-- CrawlerQueue and a copy of Projects. The views are the queue file's saved queries; the start-up
-- regeneration puts them into the queue file. Nothing else in the program defines tables.
--
-- Rules:
-- - Autonumbers are INTEGER PRIMARY KEY AUTOINCREMENT (numbers are never reused).
-- - Yes/No columns hold -1 or 0 and are tested "<>0"; the 1/0 flags are INTEGER.
-- - Dates are REAL day numbers since 1899-12-30 (the time of day as the fraction).
-- - Short text columns compare and sort without regard to case (COLLATE NOCASE). The long twins
--   (FullURL, FullSourceUrl, FullLinkFrom) and other long texts compare exactly: a URL's identity
--   depends on the project's case rule, which the code applies itself.
-- - The (ProjectId, UrlHash) indexes are not unique: CRC-32 values collide, so lookups by hash also
--   compare the URL.
-- - New columns go at the end of their table: existing files get them appended.

CREATE TABLE Projects (
    ProjectId INTEGER PRIMARY KEY AUTOINCREMENT,
    TempKey TEXT COLLATE NOCASE,
    ProjectName TEXT COLLATE NOCASE,
    MainUrl TEXT COLLATE NOCASE,
    CaseSensitive INTEGER DEFAULT 0,
    ExtentionList TEXT COLLATE NOCASE,
    ExtentionCheckList TEXT COLLATE NOCASE,
    RemoveSlash INTEGER DEFAULT 0,
    FtpSettings TEXT,
    Sitemap_DateInclude INTEGER,
    Sitemap_PriorityInclude INTEGER,
    Sitemap_FrequencyInclude INTEGER,
    Custom404 TEXT COLLATE NOCASE,
    ActionError404 INTEGER,
    CrawlPriority INTEGER,
    RemoveHtmlComments INTEGER,
    ProjectPath TEXT COLLATE NOCASE,
    SitemapFile TEXT COLLATE NOCASE,
    UrllistFile TEXT COLLATE NOCASE,
    SimpleAutomation INTEGER DEFAULT 0,
    SimpleAutomationY INTEGER,
    AutoEndCommand TEXT COLLATE NOCASE
);
CREATE INDEX Projects_TempKey ON Projects (TempKey);

CREATE TABLE URLs (
    UrlId INTEGER PRIMARY KEY AUTOINCREMENT,
    ProjectId INTEGER,
    TempKey TEXT COLLATE NOCASE,
    Manual INTEGER DEFAULT 0,
    URL TEXT COLLATE NOCASE,
    FullURL TEXT,
    UrlHash INTEGER,
    SourceURL TEXT COLLATE NOCASE,
    FullSourceUrl TEXT,
    Crawl INTEGER DEFAULT 0,
    Include INTEGER DEFAULT 0,
    Priority REAL,
    Frequency INTEGER,
    PageHash INTEGER,
    PageSize INTEGER,
    TimeDownloadSecs REAL,
    TimeParseSecs REAL,
    DateLastChange REAL,
    CurrentDate REAL,
    DateLastCrawl REAL,
    RobotsTag TEXT COLLATE NOCASE,
    Description TEXT COLLATE NOCASE,
    Keywords TEXT COLLATE NOCASE,
    Title TEXT COLLATE NOCASE
);
CREATE INDEX URLs_ProjectHash ON URLs (ProjectId, UrlHash);
CREATE INDEX URLs_ProjectUrl ON URLs (ProjectId, URL);
CREATE INDEX URLs_TempKey ON URLs (TempKey);

CREATE TABLE UrlBan (
    UrlBanId INTEGER PRIMARY KEY AUTOINCREMENT,
    ProjectId INTEGER,
    TempKey TEXT COLLATE NOCASE,
    Url TEXT COLLATE NOCASE
);
CREATE INDEX UrlBan_ProjectId ON UrlBan (ProjectId);
CREATE INDEX UrlBan_TempKey ON UrlBan (TempKey);

CREATE TABLE ParamDrop (
    ParamDropId INTEGER PRIMARY KEY AUTOINCREMENT,
    ProjectId INTEGER,
    TempKey TEXT COLLATE NOCASE,
    ParamText TEXT COLLATE NOCASE
);
CREATE INDEX ParamDrop_ProjectId ON ParamDrop (ProjectId);
CREATE INDEX ParamDrop_TempKey ON ParamDrop (TempKey);

CREATE TABLE ParamRemove (
    ParamRemoveId INTEGER PRIMARY KEY AUTOINCREMENT,
    ProjectId INTEGER,
    TempKey TEXT COLLATE NOCASE,
    ParamText TEXT COLLATE NOCASE
);
CREATE INDEX ParamRemove_ProjectId ON ParamRemove (ProjectId);
CREATE INDEX ParamRemove_TempKey ON ParamRemove (TempKey);

CREATE TABLE DbInfo (
    Version INTEGER,
    DateLastStart REAL
);

CREATE TABLE CrawlerQueue (
    CrawlerQueueId INTEGER PRIMARY KEY AUTOINCREMENT,
    ProjectId INTEGER,
    URL TEXT COLLATE NOCASE,
    FullURL TEXT,
    UrlHash INTEGER,
    LinkFrom TEXT COLLATE NOCASE,
    FullLinkFrom TEXT,
    DateAdded REAL,
    ErrorCount INTEGER,
    Priority INTEGER,
    State INTEGER,
    DateCrawled REAL,
    DateAborted REAL,
    ErrorText TEXT
);
CREATE INDEX CrawlerQueue_ProjectHash ON CrawlerQueue (ProjectId, UrlHash);
CREATE INDEX CrawlerQueue_Next ON CrawlerQueue (State, Priority DESC, CrawlerQueueId);
CREATE INDEX CrawlerQueue_Last ON CrawlerQueue (State, CrawlerQueueId);

-- Saved queries of the queue file; their texts are kept exactly as they stand.
CREATE VIEW CW_Open AS SELECT URL,DateAdded,ErrorCount,Priority,State  FROM CrawlerQueue  ORDER BY State, Priority DESC, CrawlerQueueId;
CREATE VIEW CQ_Next AS SELECT * FROM CrawlerQueue  WHERE State=0 ORDER BY Priority DESC, CrawlerQueueId ;
CREATE VIEW CQ_Last AS SELECT * FROM CrawlerQueue  WHERE State=0 ORDER BY CrawlerQueueId ;
