-- A generation asks of every card whether it has an outgoing certificate of
-- the year (a rerun leaves such cards out, and a clerk who writes one
-- meanwhile must not see it made twice). The card's certificates of a year
-- and direction are one walk along this index; the index of the card and
-- year alone left the server free to walk every certificate of the year
-- instead, as it did while the statistics still called the table empty,
-- and a generation then slowed with each certificate it wrote. The new
-- index serves every look by card, and by card and year, as the old one did.
DROP INDEX IF EXISTS IncDocs_Card;
CREATE INDEX IF NOT EXISTS IncDocs_CardYearDir ON IncDocs (CardCode, iYear, FlgDir);
