-- The КВК replacement in stored balances: for every balance row the code it
-- had when the replacement work began, and the code the last replacement
-- gave it, so that the user sees what was changed.
CREATE TABLE IF NOT EXISTS TempCbcCng (
    Id_Ost int NOT NULL PRIMARY KEY,
    Path varchar(30) COLLATE ci NULL,
    Cbc varchar(20) COLLATE ci NULL,
    NewCbc varchar(20) COLLATE ci NULL
);

GRANT SELECT, INSERT, UPDATE, DELETE ON TempCbcCng TO lw_users;
