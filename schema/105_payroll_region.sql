-- An installation that keeps one accounting centre names it here: a user
-- without a current branch in his rights works in the one row's branch, so a
-- new database (and the private one a first start creates) opens for its
-- first user. An organisation of several branches grants each user his
-- branch in the rights and empties this table (or gives it several rows).
CREATE TABLE IF NOT EXISTS RkcRegion (
    Code integer PRIMARY KEY,
    Name varchar(60) COLLATE ci
);
INSERT INTO RkcRegion (Code, Name) VALUES (1, 'Центральный') ON CONFLICT DO NOTHING;
GRANT SELECT ON RkcRegion TO PUBLIC;
GRANT SELECT ON RkcRegion TO lw_users;
