-- The address editor lists the elements under the ones chosen above them by
-- their parents' keys: an index on each parent column keeps the list of a
-- city's streets as quick at a million streets as at a thousand.
CREATE INDEX IF NOT EXISTS LwKlAdr_Raion ON LwKlAdr (Raion);
CREATE INDEX IF NOT EXISTS LwKlAdr_City ON LwKlAdr (City);
CREATE INDEX IF NOT EXISTS LwKlAdr_Point ON LwKlAdr (Point);
CREATE INDEX IF NOT EXISTS LwKlAdr_TypeCode ON LwKlAdr (Type, GNINMB);
